#pragma once
// How many cores the calling thread may run on: the CPUs of its affinity
// mask (what `taskset` or a container's cpuset leaves it), not the number
// the machine has. At least 1. Threads inherit the mask of the thread that
// starts them, so a worker pool sized here never outnumbers its cores.
namespace kro {
int usableCores();
} // namespace kro
