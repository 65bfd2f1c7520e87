#pragma once

// Installs the process's crash handler. Called once by the login window while it
// is being constructed; later calls do nothing.
//
// On a crash the handler writes a compressed dump of the process, named after the
// time of day ("HHmmss.zzz.qcp"), into the working directory, apologises to the
// user where a display exists and lets the process end as it would have without
// the handler (on Linux: killed by the same signal). On Linux the dump is an ELF
// core file that gdb opens together with the executable; on Windows a full-memory
// minidump. Either way the file holds qCompress output: the uncompressed length
// (4 bytes, big-endian) followed by a zlib stream.
void installCrashHandler();
