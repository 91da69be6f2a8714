// Sliders and drag values bound to a field of the save model. A stored value
// outside the widget's range is shown at the nearer bound and kept until the
// user changes that widget, so drawing never changes a field.
#pragma once

#include <imgui.h>

#include <algorithm>
#include <string>

#include "editor/front/gui/ui.h"

namespace gui
{

/// A slider over whole numbers; true when the user changed the field.
template <typename T>
bool FieldSlider(const std::string &id, T &field, int low, int high, const char *format = "%d")
{
    int value = static_cast<int>(std::clamp<long long>(field, low, high));
    const bool changed =
        ImGui::SliderInt(id.c_str(), &value, low, high, format, ImGuiSliderFlags_AlwaysClamp);
    ui::Trace(id);
    if (changed) field = static_cast<T>(value);
    return changed;
}

/// A drag value over whole numbers (`speed` per point of pointer travel).
template <typename T>
bool FieldDrag(const std::string &id, T &field, int low, int high, float speed = 0.25f,
               const char *format = "%d")
{
    int value = static_cast<int>(std::clamp<long long>(field, low, high));
    const bool changed =
        ImGui::DragInt(id.c_str(), &value, speed, low, high, format, ImGuiSliderFlags_AlwaysClamp);
    ui::Trace(id);
    if (changed) field = static_cast<T>(value);
    return changed;
}

} // namespace gui
