// Services by name and exact version.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "support/modhost_fixture.h"
#include "mods/host/services/vq_service.h"

VQ_PROCESS_TEST(Services, HostServicesComeFirstAndVersionsMustMatch)
{
    ModhostDir d;
    start_host(d);
    std::vector<std::string> log = split_lines(d.read("vq_mods.log"));
    std::vector<std::string> services;
    // Searching backwards from position 0 can match only at the start of a line, so lines that
    // contain the text further on are left out.
    for (const std::string &l : log)
        if (l.rfind("host: service ", 0) == 0) services.push_back(l);
    // The vectors are compared in order, so adding or moving a host service means changing this
    // list too.
    std::vector<std::string> want = {
        "host: service profile_transactions v1", "host: service content_registry v1",
        "host: service inventory_actions v1",    "host: service equipment_effects v1",
        "host: service equipment_guard v1",      "host: service catalog_entries v1",
        "host: service economy_shop v1",         "host: service economy_policy v1"};
    EXPECT_EQ(services, want);

    // Two objects with addresses of their own: the checks compare the pointers, not the values.
    static const int api_v1 = 1, api_v2 = 2;
    EXPECT_EQ(vq_service_publish("purse", 1, &api_v1, "vq_lang"), 0);
    EXPECT_EQ(vq_service_get("purse", 1), &api_v1);
    EXPECT_EQ(vq_service_get("purse", 2), nullptr);
    EXPECT_EQ(vq_service_get("Wallet", 1), nullptr);
    // A name and version pair can be taken once, even by the same owner, while another version of
    // that name is a separate entry.
    EXPECT_EQ(vq_service_publish("purse", 1, &api_v2, "vq_lang"), -1);
    EXPECT_EQ(vq_service_get("purse", 1), &api_v1); // the refused one changed nothing
    EXPECT_EQ(vq_service_publish("purse", 2, &api_v2, "vq_lang"), 0);
    EXPECT_EQ(vq_service_get("purse", 2), &api_v2);
}

VQ_PROCESS_TEST(Services, TheThirtyThirdIsRefused)
{
    ModhostDir d;
    // 8 host services, then "keys", "junk", "wallet", "costume_rules",
    // "catalog", "rebuild", "bestiary", "stacks", "phonecalls", "translations",
    // "interface_text", "costumes" and "wardrobe" of the built-in mods.
    start_host(d);
    static int api;
    static std::vector<std::string> names;
    // Reserving keeps the strings from moving as the vector grows, so the name pointers already
    // passed on stay valid.
    names.reserve(VQ_SERVICE_MAX);
    // Starts at 21 because 8 host services and 13 from the built-in mods are already there;
    // another built-in service would shift it.
    for (int i = 21; i < VQ_SERVICE_MAX; i++) {
        names.push_back("svc" + std::to_string(i));
        EXPECT_EQ(vq_service_publish(names.back().c_str(), 1, &api, nullptr), 0) << i;
    }
    // The loop has not used this name, so the refusal comes from the full table and not from a
    // duplicate.
    EXPECT_EQ(vq_service_publish("svc32", 1, &api, nullptr), -1);
    EXPECT_EQ(vq_service_get("svc32", 1), nullptr);
}
