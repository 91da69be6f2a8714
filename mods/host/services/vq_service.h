// Function tables that mods and the host offer each other by name and exact
// version. Game thread only, no locks.
#pragma once

#define VQ_SERVICE_MAX 32

/// Publishes api under name and version (neither text nor table is copied);
/// owner is the publishing mod's id, NULL for the host. 0, or -1 while the
/// registry refuses use, when the name and version are already available, or
/// when 32 services exist.
int vq_service_publish(const char *name, int version, const void *api, const char *owner);
/// The table published under exactly name and version, or NULL when there is
/// none, its owner was tried at start and does not run, or its data is
/// unavailable.
const void *vq_service_get(const char *name, int version);
