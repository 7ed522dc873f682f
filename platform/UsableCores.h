#pragma once
// The processor cores this process may actually run on, for sizing pools of threads. The
// machine's core count overstates them under an affinity mask (taskset, a cpuset) or a
// container's CPU quota, and threads beyond them only take turns on the same cores.
#include <string>

namespace korva {

// The cores of the calling thread's affinity mask (threads it starts inherit the mask), fewer
// when a CPU quota of a control group holding the process allows less; at least 1. root is put
// before every /proc and control-group path read, "" for the running system.
unsigned UsableCores(const std::string& root = std::string());

// The cores of the calling thread's affinity mask; 0 when the system does not tell.
unsigned AffinityCores();

// The tightest CPU quota of the control groups (v2 cpu.max, v1 cpu.cfs_quota_us over
// cpu.cfs_period_us) that hold the process and their parents, as whole cores rounded up; 0
// when none is set. root is put before every path read, "" for the running system.
unsigned CgroupQuotaCores(const std::string& root = std::string());

} // namespace korva
