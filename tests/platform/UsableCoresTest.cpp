/*
 * Tests how many cores the program may use. It checks the affinity count against the thread's own
 * mask, and the control-group quota read from a fake /proc and /sys tree written under a temporary
 * root. It then checks UsableCores, which is expected to take the smaller of the two. WriteTree
 * writes one case's files, then CgroupQuotaCores and UsableCores are pointed at that root; a quota
 * of 0 means none was found.
 */
#include "platform/UsableCores.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

namespace korva {
namespace {

// The processors the calling thread may run on.
std::vector<int> AllowedProcessors()
{
    // Cleared first, so a failed query leaves no stray bits.
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> allowed;
    // Pid 0 means the calling thread. On failure the list is empty, which the test then rejects.
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return allowed;
    // Every slot is scanned because allowed processors need not be contiguous; a mask of {0, 2}
    // gives [0, 2].
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set))
            allowed.push_back(cpu);
    }
    return allowed;
}

// A thread that narrows its own mask, as taskset narrows a process's, counts only what is left.
TEST(UsableCores, FollowsTheAffinityMask)
{
    const std::vector<int> allowed = AllowedProcessors();
    ASSERT_FALSE(allowed.empty());
    // The affinity count matches the mask exactly; a quota can only lower UsableCores below it.
    EXPECT_EQ(AffinityCores(), allowed.size());
    EXPECT_LE(UsableCores(), allowed.size());
    // take runs from 1 to at most 3, so a single-processor machine checks only take = 1.
    for (size_t take = 1; take <= std::min<size_t>(allowed.size(), 3); ++take) {
        SCOPED_TRACE(take);
        unsigned affinity = 0;
        unsigned usable = 0;
        // The mask is narrowed on a fresh thread, so the test thread's own mask stays as it was,
        // as checked at the end.
        std::thread narrowed([&] {
            cpu_set_t set;
            CPU_ZERO(&set);
            // Keeps the first take allowed processors.
            for (size_t i = 0; i < take; ++i)
                CPU_SET(allowed[i], &set);
            // If narrowing fails, affinity stays 0 and the check below fails.
            if (sched_setaffinity(0, sizeof set, &set) != 0)
                return;
            affinity = AffinityCores();
            // A thread started under the mask may use no more either.
            std::thread([&usable] { usable = UsableCores(); }).join();
        });
        narrowed.join();
        EXPECT_EQ(affinity, take);
        EXPECT_GE(usable, 1u);
        EXPECT_LE(usable, take);
    }
    EXPECT_EQ(AffinityCores(), allowed.size()) << "the test thread's own mask is untouched";
}

// One scenario; an empty cgroup or mountinfo string means that file is not written.
struct CgroupCase {
    const char* name;
    const char* cgroup;    // /proc/self/cgroup
    const char* mountinfo; // /proc/self/mountinfo
    // Each text is the file's first line; WriteTree adds the newline.
    std::vector<std::pair<const char*, const char*>> files; // path under the root, first line
    // The expected CgroupQuotaCores result, where 0 means no quota.
    unsigned cores;
};

// Writes the case's /proc and control-group files under root; false when one cannot be written.
bool WriteTree(const QTemporaryDir& root, const CgroupCase& c)
{
    // Makes the parent directory first: section(u'/', 0, -2) drops the last part, so root +
    // "/proc/self/cgroup" gives root + "/proc/self". The write succeeds only if every byte is
    // written.
    auto write = [&root](const QString& path, const QByteArray& text) {
        const QString full = root.path() + path;
        QFile file(full);
        return QDir().mkpath(full.section(u'/', 0, -2)) && file.open(QIODevice::WriteOnly)
            && file.write(text) == text.size();
    };
    // Skipping empty texts is what makes the "no cgroup files" case leave the tree bare.
    if (*c.cgroup != '\0' && !write("/proc/self/cgroup", c.cgroup))
        return false;
    if (*c.mountinfo != '\0' && !write("/proc/self/mountinfo", c.mountinfo))
        return false;
    for (const auto& [path, text] : c.files) {
        if (!write(QString::fromUtf8(path), QByteArray(text) + "\n"))
            return false;
    }
    return true;
}

// The expected counts round the quota up and take the tighter of a group and its parent.
TEST(UsableCores, QuotaOfTheControlGroups)
{
    // Mount root "/" mounted at /sys/fs/cgroup; the type after " - " is cgroup2.
    const char* const unifiedMount
        = "30 24 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
    // A v1 hierarchy whose super options name the cpu controller.
    const char* const cpuMount = "32 24 0:28 / /sys/fs/cgroup/cpu,cpuacct rw,nosuid shared:7 - cgroup cgroup "
                                 "rw,cpu,cpuacct\n";
    // Quota over period: 250000/100000 = 2.5 gives 3, and 150000/100000 = 1.5 gives 2. A parent's
    // 1 beats a child's 4. "max", -1, an unparsable quota and a hierarchy without the cpu
    // controller all give 0. The container mount's root /docker/abc matches the group, so the
    // files sit at the mount point. "\040" in a mount point stands for a space.
    const CgroupCase cases[] = {
        {"v2 quota of 2.5 cores", "0::/app/job\n", unifiedMount, {{"/sys/fs/cgroup/app/job/cpu.max", "250000 100000"}},
            3},
        {"v2 parent tighter", "0::/app/job\n", unifiedMount,
            {{"/sys/fs/cgroup/app/job/cpu.max", "400000 100000"}, {"/sys/fs/cgroup/app/cpu.max", "100000 100000"}}, 1},
        {"v2 child tighter", "0::/app/job\n", unifiedMount,
            {{"/sys/fs/cgroup/app/job/cpu.max", "50000 100000"}, {"/sys/fs/cgroup/app/cpu.max", "300000 100000"}}, 1},
        {"v2 no limit", "0::/app\n", unifiedMount, {{"/sys/fs/cgroup/app/cpu.max", "max 100000"}}, 0},
        {"v2 at the root", "0::/\n", unifiedMount, {{"/sys/fs/cgroup/cpu.max", "200000 100000"}}, 2},
        {"v1 cpu hierarchy", "5:cpu,cpuacct:/batch\n2:memory:/batch\n", cpuMount,
            {{"/sys/fs/cgroup/cpu,cpuacct/batch/cpu.cfs_quota_us", "300000"},
                {"/sys/fs/cgroup/cpu,cpuacct/batch/cpu.cfs_period_us", "100000"}},
            3},
        {"v1 quota -1 is none", "5:cpu,cpuacct:/batch\n", cpuMount,
            {{"/sys/fs/cgroup/cpu,cpuacct/batch/cpu.cfs_quota_us", "-1"},
                {"/sys/fs/cgroup/cpu,cpuacct/batch/cpu.cfs_period_us", "100000"}},
            0},
        // A container's own group mounted as the hierarchy's top: the group is the mount point.
        {"v1 container mount", "5:cpu,cpuacct:/docker/abc\n",
            "40 30 0:28 /docker/abc /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpuacct,cpu\n",
            {{"/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "150000"}, {"/sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000"}}, 2},
        {"mount point with a blank", "0::/a\n", "30 24 0:26 / /cg\\040two rw - cgroup2 cgroup2 rw\n",
            {{"/cg two/a/cpu.max", "100000 100000"}}, 1},
        {"memory hierarchy only", "2:memory:/batch\n",
            "33 24 0:29 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n",
            {{"/sys/fs/cgroup/memory/batch/cpu.cfs_quota_us", "100000"},
                {"/sys/fs/cgroup/memory/batch/cpu.cfs_period_us", "100000"}},
            0},
        {"unreadable quota", "0::/app\n", unifiedMount, {{"/sys/fs/cgroup/app/cpu.max", "lots 100000"}}, 0},
        {"no cgroup files", "", "", {}, 0},
    };
    // A fresh temporary directory per case keeps one case's files out of the next.
    for (const CgroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(WriteTree(root, c));
        // The root is passed as a local 8-bit encoded path.
        EXPECT_EQ(CgroupQuotaCores(QFile::encodeName(root.path()).toStdString()), c.cores);
    }
}


// The quota narrows what UsableCores answers, not only what the quota reader finds: the pools
// of the import and the page builds are sized by UsableCores. Each row's quota is below the
// cores of a machine with more than one, so a quota left out shows.
TEST(UsableCores, TheQuotaLimitsTheUsableCores)
{
    // The test thread's own count bounds every expected UsableCores result.
    const unsigned affinity = AffinityCores();
    ASSERT_GE(affinity, 1u);
    // A hybrid machine: the cpu controller on a v1 hierarchy beside the unified one.
    const char* const hybridMounts
        = "30 24 0:26 / /sys/fs/cgroup/unified rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n"
          "32 24 0:28 / /sys/fs/cgroup/cpu,cpuacct rw,nosuid shared:7 - cgroup cgroup rw,cpu,cpuacct\n";
    // Rounding up again: 1.5 gives 2, and 0.2 or 0.01 of a core gives 1. With both hierarchies
    // present, the tighter quota wins, 1 over 3, and a v1 quota of 1 holds even when v2 says
    // "max". "max" alone gives 0, leaving only the affinity mask.
    const CgroupCase cases[] = {
        {"v1: 2 cores", "4:cpu,cpuacct:/build\n1:name=systemd:/build\n",
            "32 24 0:28 / /sys/fs/cgroup/cpu,cpuacct rw,nosuid shared:7 - cgroup cgroup rw,cpu,cpuacct\n",
            {{"/sys/fs/cgroup/cpu,cpuacct/build/cpu.cfs_quota_us", "200000"},
                {"/sys/fs/cgroup/cpu,cpuacct/build/cpu.cfs_period_us", "100000"}},
            2},
        {"v2: 1.5 cores", "0::/user.slice/job\n",
            "30 24 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n",
            {{"/sys/fs/cgroup/user.slice/job/cpu.max", "150000 100000"}}, 2},
        {"v1 and v2 mixed, v2 tighter", "4:cpu,cpuacct:/build\n0::/build\n", hybridMounts,
            {{"/sys/fs/cgroup/cpu,cpuacct/build/cpu.cfs_quota_us", "300000"},
                {"/sys/fs/cgroup/cpu,cpuacct/build/cpu.cfs_period_us", "100000"},
                {"/sys/fs/cgroup/unified/build/cpu.max", "100000 100000"}},
            1},
        {"v1 and v2 mixed, v1 tighter", "4:cpu,cpuacct:/build\n0::/build\n", hybridMounts,
            {{"/sys/fs/cgroup/cpu,cpuacct/build/cpu.cfs_quota_us", "100000"},
                {"/sys/fs/cgroup/cpu,cpuacct/build/cpu.cfs_period_us", "100000"},
                {"/sys/fs/cgroup/unified/build/cpu.max", "max 100000"}},
            1},
        // A fifth of a core is still one thread's worth, never none.
        {"v2: under one core", "0::/tiny\n",
            "30 24 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n",
            {{"/sys/fs/cgroup/tiny/cpu.max", "20000 100000"}}, 1},
        {"v1: under one core", "4:cpu,cpuacct:/tiny\n",
            "32 24 0:28 / /sys/fs/cgroup/cpu,cpuacct rw,nosuid shared:7 - cgroup cgroup rw,cpu,cpuacct\n",
            {{"/sys/fs/cgroup/cpu,cpuacct/tiny/cpu.cfs_quota_us", "1000"},
                {"/sys/fs/cgroup/cpu,cpuacct/tiny/cpu.cfs_period_us", "100000"}},
            1},
        {"no quota: the affinity mask alone", "0::/free\n",
            "30 24 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n",
            {{"/sys/fs/cgroup/free/cpu.max", "max 100000"}}, 0},
    };
    for (const CgroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(WriteTree(root, c));
        // Both calls read the same tree.
        const std::string rootPath = QFile::encodeName(root.path()).toStdString();
        EXPECT_EQ(CgroupQuotaCores(rootPath), c.cores);
        // With affinity 8, a quota of 2 gives 2 and a quota of 0 gives 8; with affinity 1, a quota
        // of 2 still gives 1.
        const unsigned expected = c.cores == 0 ? affinity : std::min(affinity, c.cores);
        EXPECT_EQ(UsableCores(rootPath), expected);
    }
}

} // namespace
} // namespace korva
