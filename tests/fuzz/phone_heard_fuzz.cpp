// The phone's heard-calls record (vq_phone.heard) as a save holds it: put in a
// card's record tail at the version and length the input gives and loaded
// as the game's save-read does, then asked about every call, used to pick
// calls and added to as calls play. The record stays within its limits and a
// call just played counts as heard.
//
// Input: the stored version byte, then the record's bytes.
#include "fuzz_host.h"
#include "mods/builtin/phone/phone.h"
#include "mods/builtin/vq_builtin.h"
#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/builtin/vq_services.h"
#include "mods/host/saves/vq_save.h"

#include <vq/mod_save_format.h>

#include <cstdlib>
#include <cstring>

namespace
{

namespace ms = vq::modsave;

void Check(bool ok)
{
    if (!ok) std::abort();
}

bool Start()
{
    static const VqModDescriptor *const mods[] = {&vq_mod_vq_phone, nullptr};
    FuzzStartHost("phone-heard", mods);
    // Each run logs its load: the scratch folder keeps no file of millions of lines.
    vq_log_close_mods_log();
    return vq_phone_count() > 0;
}

/// A card whose tail is a record container holding just this record.
void PutRecord(uint8_t *card, uint16_t version, const uint8_t *data, size_t n)
{
    uint8_t c[ms::kContainerSize] = {};
    const size_t used = ms::kTailHeaderSize + ms::kRecordHeaderSize + n;
    memcpy(c + ms::kTailMagicAt, ms::kTailMagic, 4);
    c[ms::kTailFormatAt] = ms::kTailFormat;
    ms::WriteU16(c + ms::kTailUsedAt, uint16_t(used));
    ms::WriteU16(c + ms::kTailWriterApiAt, ms::kTailWriterApi);
    ms::WriteU16(c + ms::kTailSaveWriterAt, ms::kTailSaveWriter);
    uint8_t *r = c + ms::kTailHeaderSize;
    ms::WriteU32(r + ms::kRecordIdAt, ms::Fnv1a32(ms::kPhoneHeardRecordName));
    ms::WriteU16(r + ms::kRecordVersionAt, version);
    ms::WriteU16(r + ms::kRecordLengthAt, uint16_t(n));
    memcpy(r + ms::kRecordHeaderSize, data, n);
    ms::WriteU32(r + ms::kRecordCrcAt, ms::RecordCrc(r, r + ms::kRecordHeaderSize, n));
    const uint8_t window[ms::kWindowSize] = {};
    ms::WriteU32(c + ms::kTailWindowCrcAt, ms::Crc32(window, sizeof window));
    ms::WriteU32(c + ms::kTailHeaderCrcAt, ms::Crc32Skipping(c, used, ms::kTailHeaderCrcAt));
    ms::ContainerToTail(c, window, card + ms::kCardTail);
}

void CheckRecord(void)
{
    const VqPhoneHeard *h = vq_phone_heard_record();
    Check(h->recent_count <= 5 && h->once_count <= 16);
    Check(vq_phone_once_count() == h->once_count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool started = Start();
    if (!started) std::abort();
    if (size < 1 || size - 1 > ms::kRecordMaxSize) return 0; // a record is never longer
    static uint8_t card[ms::kCardSize];
    PutRecord(card, data[0], data + 1, size - 1);
    vq_save_on_read(card);
    CheckRecord();

    const int calls = vq_phone_count();
    VqPhoneHeard heard = *vq_phone_heard_record();
    for (int i = 0; i < calls; i++) {
        const VqPhoneCall *call = vq_phone_at(i);
        Check(call != nullptr && call->key != nullptr);
        vq_phone_heard(call->key);
    }
    // Picks over the story's days and values, both tones; each call picked
    // plays and is heard from then on.
    uint32_t random = 0x9E3779B9u;
    for (int day = 0; day <= 6; day++)
        for (int story = 0; story < 3000; story += 700) {
            const VqPhoneSituation situation = {0, story, day, 3};
            random = random * 1664525u + 1013904223u;
            const VqPhoneCall *call = vq_phone_pick_with(&situation, random);
            if (call == nullptr) continue;
            Check(vq_phone_fits(call, &situation, &heard, vq_phone_condition_holds) == 1);
            vq_phone_record_played(call);
            CheckRecord();
            Check(vq_phone_heard(call->key) == 1);
            heard = *vq_phone_heard_record();
        }
    for (int i = 0; i < calls; i++) {
        vq_phone_record_played(vq_phone_at(i));
        CheckRecord();
    }
    return 0;
}
