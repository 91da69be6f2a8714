// What the mod host's own modules share of each other's state. Not for mods.
#pragma once

#include "mods/host/lifecycle/vq_mod.h"

/* Host start state (vq_host.cpp). */
int vq_host_started(void);
/// For test programs, whose tests share one process: a started host answers
/// as not started (its registrations kept, no hook runs) until the next
/// vq_host_init brings it back. The game never sets its host aside.
void vq_host_set_aside(void);
/// 1 when id names a mod that was tried at start and does not run.
int vq_mod_tried_not_running(const char *id);
/// 1 while the owner's save records and companion sections can be used (NULL
/// is the host and always can).
int vq_mod_records_ready(const char *owner);
int vq_host_mod_count(void);
/// Entry index of the mod table handed to the host (index below the count).
const VqModDescriptor *vq_host_mod(int index);
int vq_host_master(void);
int vq_host_running_count(void);
const char *vq_host_mod_note(int index);
/// The title of the mod with that id, or NULL when no table entry has it.
const char *vq_host_mod_title(const char *id);

/* Log files (vq_log.cpp). */
/// Sets the mod data folder (at most 1023 characters; else it stays empty);
/// the play log is opened there on its next line.
void vq_log_set_dir(const char *dir, size_t length);
/// Opens vq_mods.log in the data folder, rewriting it.
void vq_log_open_mods_log(void);
void vq_log_close_mods_log(void);

/* Call trace (vq_trace.cpp). */
#define VQ_TRACE_KEPT 8
int vq_trace_depth(void);
/// The kept entry at level i (0 outermost), or NULL.
const VqCallTraceEntry *vq_trace_entry(int i);

/* Host services (vq_host_services.cpp). */
/// Publishes the host's eight services, version 1, in their fixed order.
void vq_host_publish_services(void);

/* Text (vq_log.cpp). */
/// snprintf that cuts on purpose: paths, keys and labels longer than their
/// field are stored shortened.
void vq_text(char *buf, size_t size, const char *fmt, ...) VQ_PRINTF(3, 4);
