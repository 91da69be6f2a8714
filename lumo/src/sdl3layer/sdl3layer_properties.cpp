// Property sets, kept in one table under one lock: the file dialog reads its
// settings from one while another thread may be making its own.
#define SDL3LAYER_IMPL
#include <SDL.h>

#include <SDL3/SDL_properties.h>

#include <map>
#include <mutex>
#include <string>

namespace
{

// Stores named, typed values in numbered sets. The setters build a Property and pass it to Store,
// which takes the lock itself; the getters take the lock and then call Find, which must not lock
// again because std::mutex is not recursive. A value is returned only when asked for as the kind
// it was stored under; otherwise the caller's default comes back.
struct Property {
    // Tells which of the fields below holds the value; booleans use number, as 0 or 1.
    enum Kind { kPointer, kString, kNumber, kBoolean } kind;
    void *pointer = nullptr;
    std::string string;
    Sint64 number = 0;
};

using PropertySet = std::map<std::string, Property>;

std::mutex s_lock; // guards s_sets and s_next
std::map<SDL3L_PropertiesID, PropertySet> s_sets;
SDL3L_PropertiesID s_next = 1;

// Sets or, when `remove`, drops the property; false for an unknown set or name.
bool Store(SDL3L_PropertiesID props, const char *name, Property value, bool remove = false)
{
    // Checked before the map is touched, since building a std::string key from null is undefined.
    if (!name) {
        SDL_SetError("Parameter 'name' is invalid");
        return false;
    }
    std::lock_guard<std::mutex> guard(s_lock);
    const auto set = s_sets.find(props);
    if (set == s_sets.end()) {
        SDL_SetError("Parameter 'props' is invalid");
        return false;
    }
    // Removing a name that isn't there also succeeds.
    if (remove)
        set->second.erase(name);
    else
        set->second.insert_or_assign(name, std::move(value));
    return true;
}

// The property `name` of kind `kind`, or null; the caller holds s_lock.
const Property *Find(SDL3L_PropertiesID props, const char *name, Property::Kind kind)
{
    const auto set = s_sets.find(props);
    if (!name || set == s_sets.end()) return nullptr;
    const auto found = set->second.find(name);
    return found != set->second.end() && found->second.kind == kind ? &found->second : nullptr;
}

} // namespace

extern "C" SDL3L_PropertiesID SDL3L_CreateProperties(void)
{
    std::lock_guard<std::mutex> guard(s_lock);
    // Ids count up and are not reused, and 0 is kept for failure. Once the counter has wrapped to
    // 0, no further sets are made.
    if (s_next == 0) {
        SDL_SetError("No property set left");
        return 0;
    }
    const SDL3L_PropertiesID id = s_next++;
    // Indexing the map inserts an empty set, which makes the id known to Store and Find.
    s_sets[id];
    return id;
}

extern "C" void SDL3L_DestroyProperties(SDL3L_PropertiesID props)
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_sets.erase(props);
}

extern "C" bool SDL3L_SetPointerProperty(SDL3L_PropertiesID props, const char *name, void *value)
{
    // A null value removes the property instead of storing null, so later reads give the default.
    return Store(props, name, {Property::kPointer, value, {}, 0}, !value);
}

extern "C" bool SDL3L_SetStringProperty(SDL3L_PropertiesID props, const char *name,
                                        const char *value)
{
    // The empty string only stands in for null while the Property is built, as std::string can't
    // be made from null; Store then removes the name and ignores it.
    return Store(props, name, {Property::kString, nullptr, value ? value : "", 0}, !value);
}

extern "C" bool SDL3L_SetNumberProperty(SDL3L_PropertiesID props, const char *name, Sint64 value)
{
    return Store(props, name, {Property::kNumber, nullptr, {}, value});
}

extern "C" bool SDL3L_SetBooleanProperty(SDL3L_PropertiesID props, const char *name, bool value)
{
    return Store(props, name, {Property::kBoolean, nullptr, {}, value ? 1 : 0});
}

extern "C" void *SDL3L_GetPointerProperty(SDL3L_PropertiesID props, const char *name,
                                          void *default_value)
{
    std::lock_guard<std::mutex> guard(s_lock);
    const Property *p = Find(props, name, Property::kPointer);
    return p ? p->pointer : default_value;
}

extern "C" const char *SDL3L_GetStringProperty(SDL3L_PropertiesID props, const char *name,
                                               const char *default_value)
{
    std::lock_guard<std::mutex> guard(s_lock);
    const Property *p = Find(props, name, Property::kString);
    // The pointer leads into the stored string, so it is good only until this property is set
    // again or removed, or its set is destroyed. Changes to other names don't move it.
    return p ? p->string.c_str() : default_value;
}

extern "C" Sint64 SDL3L_GetNumberProperty(SDL3L_PropertiesID props, const char *name,
                                          Sint64 default_value)
{
    std::lock_guard<std::mutex> guard(s_lock);
    const Property *p = Find(props, name, Property::kNumber);
    return p ? p->number : default_value;
}

extern "C" bool SDL3L_GetBooleanProperty(SDL3L_PropertiesID props, const char *name,
                                         bool default_value)
{
    std::lock_guard<std::mutex> guard(s_lock);
    const Property *p = Find(props, name, Property::kBoolean);
    return p ? p->number != 0 : default_value;
}
