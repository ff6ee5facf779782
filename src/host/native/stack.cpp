#include "host/native/stack.h"

#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "base/error.h"
#include "base/host.h"
#include "base/limits.h"
#include "base/stack_guard.h"
#include "host/native/signals.h"

namespace lisp {

namespace {

// Inlined, so that it is the caller's frame.
[[gnu::always_inline]] inline std::uintptr_t frame_address() {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

// Guards a stack whose lowest usable address is low, keeping margin free.
void guard_from(std::uintptr_t low, std::size_t margin) {
  stack_limit = low + margin;
}

// The end (highest address) of the main thread's stack.  The system copies
// the program's file name to the very top of the stack, one pointer below
// the end, and says where in the auxiliary vector: a lookup in a short
// array, where pthread_getattr_np would parse /proc/self/maps with sscanf
// and bring a tenth of the binary's code in with it.  Without that entry a
// quarter of the size limit above the frame, the most that the arguments
// and the environment may take, is taken as already used.
std::uintptr_t main_stack_end(std::uintptr_t frame, std::uintptr_t limit) {
  const std::uintptr_t name = getauxval(AT_EXECFN);
  if (name < frame) return frame + limit / 4;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t end = name +
                             std::strlen(reinterpret_cast<const char*>(name)) +
                             1 + sizeof(void*);
  return (end + page - 1) / page * page;
}

// True when size more bytes of address space can be had now: a mapping that
// large fits the address-space limit and the memory the system commits
// to.  Nothing is touched.
bool address_space_for(std::size_t size) {
  void* probe = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (probe == MAP_FAILED) return false;
  munmap(probe, size);
  return true;
}

// The address space to leave for everything else the process maps besides
// the stack: the line editor, which runs when standard input and output
// are both terminals, needs a reserve of its own.
std::size_t others_reserve() {
  const bool editor = isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
  return address_space_reserve + (editor ? editor_address_space : 0);
}

// The largest room of at most want bytes (to a multiple of the step) that
// the stack can still grow by, with the reserve left for everything else
// the process maps; found by halving the interval.
std::size_t obtainable_room(std::size_t want) {
  constexpr std::size_t step = std::size_t{64} << 10;
  const std::size_t reserve = others_reserve();
  if (address_space_for(want + reserve)) return want;
  std::size_t fits = 0;             // in steps, known to fit
  std::size_t fails = want / step;  // in steps, known not to fit
  while (fails - fits > 1) {
    const std::size_t middle = (fits + fails) / 2;
    if (address_space_for(middle * step + reserve)) {
      fits = middle;
    } else {
      fails = middle;
    }
  }
  return fits * step;
}

// Walks the stack down to low before the interpreter needs it, so that the
// system grows the stack over the whole room now and holds its address
// space whatever is mapped later.  Each frame only reads its lowest byte: a
// page that is first read maps the system's shared page of zeros and costs
// no memory.  Only the top of each frame, where the call stores its return
// address, is written, so large frames cover most of the way and small ones
// the last stretch.
//
// A frame of a given step takes less than step bytes (its array is 512
// bytes short of it), and the next frame begins below the current one: a
// call is made only while the caller's frame, the callee's and low all
// fit, so that no byte below low is ever touched.  Where the stack begins
// relative to low changes with every start (the system places the stack at
// random), so the bound must hold for every offset, not for a typical one.
constexpr std::size_t coarse_step = std::size_t{64} << 10;
constexpr std::size_t fine_step = std::size_t{4} << 10;

template <std::size_t step>
[[gnu::noinline]] void reach_down_to(std::uintptr_t low) {
  volatile unsigned char frame[step - 512];
  volatile unsigned char* bottom = frame;
  asm("" : "+r"(bottom));  // a byte the compiler cannot know to be unset
  (void)*bottom;
  // The frame's address, not the array's: a sanitizer may move locals to a
  // stack of its own, but never the frame.  This frame lies above
  // here - step; a callee of step s lies above here - step - s.
  const std::uintptr_t here = frame_address();
  if (here >= low + 2 * step) {
    reach_down_to<step>(low);
  } else if constexpr (step > fine_step) {
    if (here >= low + step + fine_step) reach_down_to<fine_step>(low);
  }
  keep_frame();
}

// The caller's frame of stack_guard_init and the first walking frame fit
// in the smallest room.
static_assert(smallest_main_stack >= 2 * coarse_step);

}  // namespace

bool stack_guard_init() {
  const std::uintptr_t frame = frame_address();
  rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) != 0) return false;
  // The system grows the stack while the whole of it, counted from its end,
  // stays within the size limit: what the arguments, the environment and
  // the frames above this one take is no longer room.  An unlimited stack
  // is given no more room than the interpreter's own stack.
  // The system counts the stack in whole pages: a limit that is no
  // multiple of the page size allows only the whole pages within it.
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t size_limit =
      limit.rlim_cur == RLIM_INFINITY
          ? frame
          : std::min<std::uintptr_t>(limit.rlim_cur / page * page, frame);
  const std::uintptr_t used = main_stack_end(frame, size_limit) - frame;
  std::size_t room = size_limit > used ? size_limit - used : 0;
  room = obtainable_room(std::min(room, interpreter_stack_size));
  if (room < smallest_main_stack) return false;
  const std::uintptr_t low = frame - room;
  reach_down_to<coarse_step>(low);
  guard_from(low, main_stack_margin);
  return true;
}

namespace {

struct task {
  void (*body)(void*);
  void* arg;
  std::uintptr_t low;  // the lowest address of the task's stack
  sigset_t signals;    // the caller's signal mask, for the interpreter's thread
};

void* run_task(void* p) {
  const task* t = static_cast<const task*>(p);
  restore_signal_mask(t->signals);
  guard_from(t->low, stack_margin);
  t->body(t->arg);
  return nullptr;
}

// Runs the task on a new thread whose stack is the given mapping; false if
// the thread cannot be made.
bool run_on_mapping(task& t, void* stack, std::size_t size) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_t thread;
  const bool made = pthread_attr_setstack(&attr, stack, size) == 0 &&
                    pthread_create(&thread, &attr, run_task, &t) == 0;
  pthread_attr_destroy(&attr);
  if (made) pthread_join(thread, nullptr);
  return made;
}

}  // namespace

void run_on_own_stack(void (*body)(void*), void* arg, std::size_t size) {
  // A Ctrl-C must reach the interpreter's thread, whose evaluation it stops,
  // and so must the signals that a wait for a typed line acts on: the
  // caller, which only waits, blocks every signal before the thread is made
  // (which inherits the mask) and the thread takes the caller's mask back.
  sigset_t caller_signals;
  block_signals(&caller_signals);
  // The interpreter's thread allocates from the heap that the main thread
  // started: an arena of its own would first reserve 64 MiB of address
  // space, and where that cannot be had, every allocation would take a
  // mapping of at least a page for itself.
  mallopt(M_ARENA_MAX, 1);
  // The stack is only reserved address space; pages are touched as the
  // nesting needs them.  Its lowest page is made inaccessible, so that even
  // a run past the guard's margin stops the process rather than writing
  // below the stack.  A smaller stack is tried if the system refuses the
  // full size, or if the reserve for everything else would no longer fit
  // beside it.
  bool ran = false;
  const std::size_t smallest = std::min(size, std::size_t{8} << 20);
  for (; !ran && size >= smallest; size /= 2) {
    void* stack = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                       -1, 0);
    if (stack == MAP_FAILED) continue;
    const long page = sysconf(_SC_PAGESIZE);
    task t{body, arg, reinterpret_cast<std::uintptr_t>(stack) + page,
           caller_signals};
    ran = address_space_for(others_reserve()) &&
          mprotect(stack, page, PROT_NONE) == 0 &&
          run_on_mapping(t, stack, size);
    munmap(stack, size);
  }
  restore_signal_mask(caller_signals);
  if (ran) return;
  // No thread of its own: the process may make no more threads, or there is
  // no address space for an 8 MiB stack.  The main thread's own stack
  // serves then, with the guard set by what it can really still hold.
  if (!stack_guard_init()) panic("Stack too small");
  body(arg);
}

}  // namespace lisp
