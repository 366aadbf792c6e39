// Counts the datagrams this test program sends. The program defines sendto and sendmsg itself
// (DatagramLog.cpp, exported), so every caller in the process, GLib's sockets under Aravis
// included, reaches these definitions first; they count and hand over to the C library's.
#pragma once

namespace datagrams {

// Datagrams sent since the program started.
int sent();
// Those of them addressed beyond loopback (not 127.0.0.0/8, not ::1).
int sentBeyondLoopback();

} // namespace datagrams
