// The unwinding tables of the static program.
//
// An exception needs the frame description of every function it unwinds
// through.  In a static program the C run-time's start-up code registers
// the whole .eh_frame section with the unwinder, and the unwinder sorts
// every entry of it (some 2,300, nearly all of them the C and C++
// libraries') at the first throw: about 5.5 million instructions, paid by
// every session whose first error is its first line.
//
// The program is therefore linked with --wrap for the two registration
// functions, so that the start-up code calls the two below, which register
// nothing, and with --eh-frame-hdr, so that the linker writes the sorted
// search table .eh_frame_hdr.  Finding nothing registered, the unwinder
// finds the program's table through dl_iterate_phdr, as it does for a
// dynamically linked program, and searches it: about 20,000 instructions
// per throw, the first one included.  Only the static link uses this file.

extern "C" {

void __wrap___register_frame_info(const void*, void*) {}

void* __wrap___deregister_frame_info(const void*) { return nullptr; }

}
