/*
 * Works out how many cores the process may use. It starts from the affinity mask, falling back to
 * the hardware thread count, and caps that by the tightest CPU quota of the control groups named
 * in /proc/self/cgroup. Those groups are found through /proc/self/mountinfo by mapping each
 * cgroup2 or v1 cpu mount's root onto the process's group path. Every folder from the group up to
 * its mount point is checked for a quota. Every path read is prefixed with root, so the reading
 * can be pointed at another directory tree.
 */
#include "platform/UsableCores.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

namespace korva {
namespace {

// Empty fields are kept: "a,,b" gives three parts and "" gives one empty part.
std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// False when the file cannot be opened or has no line; getline leaves out the newline.
bool ReadFirstLine(const std::string& path, std::string& line)
{
    std::ifstream file(path);
    return static_cast<bool>(std::getline(file, line));
}

// Empty text, a sign, blanks, trailing text and overflow are all refused, so the word "max" fails
// and "max 100000" counts as no limit.
bool ParseUnsigned(std::string_view text, uint64_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// quota over period as whole cores, rounded up; 0 when the pair sets no limit.
unsigned QuotaCores(std::string_view quotaText, std::string_view periodText)
{
    uint64_t quota = 0;
    uint64_t period = 0;
    if (!ParseUnsigned(quotaText, quota) || !ParseUnsigned(periodText, period) || quota == 0 || period == 0)
        return 0;
    // Rounds up: a quota of 150000 over a period of 100000 gives 1 + 1 = 2 cores. The result is
    // capped at 2^20 before it is narrowed to unsigned.
    const uint64_t cores = quota / period + (quota % period != 0 ? 1 : 0);
    return static_cast<unsigned>(std::min<uint64_t>(cores, 1u << 20));
}

// The quota set on one control group's folder; 0 when none.
unsigned FolderQuota(const std::string& folder, bool unified)
{
    std::string line;
    if (unified) {
        // "max 100000" or "QUOTA PERIOD".
        if (!ReadFirstLine(folder + "/cpu.max", line))
            return 0;
        const std::vector<std::string> fields = Split(line, ' ');
        // Any line that does not have exactly two fields counts as no quota.
        return fields.size() == 2 ? QuotaCores(fields[0], fields[1]) : 0;
    }
    // A quota of -1 is no limit, which the parse refuses.
    std::string period;
    if (!ReadFirstLine(folder + "/cpu.cfs_quota_us", line) || !ReadFirstLine(folder + "/cpu.cfs_period_us", period))
        return 0;
    return QuotaCores(line, period);
}

// Mount points and roots in mountinfo escape blanks and back-slashes as \ooo.
std::string Unescape(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A back-slash is decoded only when three characters follow it and they are octal digits,
        // so "\040" becomes a blank. Any other back-slash is copied as it is.
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string_view digits = text.substr(i + 1, 3);
            unsigned value = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + 3, value, 8);
            // Three octal digits can reach 0777 = 511, which no byte holds, so values of 256 and
            // above stay as written.
            if (error == std::errc() && end == digits.data() + 3 && value < 256) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// The folder of the group at cgroupPath in a hierarchy whose mountRoot is mounted at
// mountPoint; the mount point itself when the group lies outside what is mounted.
std::string GroupFolder(const std::string& mountPoint, const std::string& mountRoot, const std::string& cgroupPath)
{
    // When the whole hierarchy is mounted, the group path is appended to the mount point, and the
    // root group "/" is the mount point itself.
    if (mountRoot == "/")
        return mountPoint + (cgroupPath == "/" ? std::string() : cgroupPath);
    // The mount root must end at a '/' boundary of the group path, so root "/a" does not claim
    // group "/ab". Mount root "/docker/x" with group "/docker/x/y" gives mountPoint + "/y".
    if (cgroupPath.compare(0, mountRoot.size(), mountRoot) == 0
        && (cgroupPath.size() == mountRoot.size() || cgroupPath[mountRoot.size()] == '/'))
        return mountPoint + cgroupPath.substr(mountRoot.size());
    return mountPoint;
}

// The tightest quota from folder up to the mount point.
unsigned QuotaUpwards(const std::string& mountPoint, std::string folder, bool unified)
{
    unsigned tightest = 0;
    while (true) {
        const unsigned cores = FolderQuota(folder, unified);
        if (cores != 0 && (tightest == 0 || cores < tightest))
            tightest = cores;
        // The walk stops at the mount point, and also stops when the last slash lies inside the
        // mount point's own text, so it never climbs above the mounted hierarchy.
        if (folder.size() <= mountPoint.size())
            return tightest;
        const size_t slash = folder.rfind('/');
        if (slash == std::string::npos || slash < mountPoint.size())
            return tightest;
        // Drops the last component: ".../a/b" becomes ".../a".
        folder.resize(slash);
    }
}

} // namespace

unsigned AffinityCores()
{
    // Masks grow until they hold every processor the kernel knows.
    for (int processors = 1024; processors <= (1 << 20); processors *= 2) {
        cpu_set_t* set = CPU_ALLOC(processors);
        if (set == nullptr)
            return 0;
        const size_t size = CPU_ALLOC_SIZE(processors);
        CPU_ZERO_S(size, set);
        const bool ok = sched_getaffinity(0, size, set) == 0;
        const int count = ok ? CPU_COUNT_S(size, set) : 0;
        // errno is read before CPU_FREE, because freeing could change it.
        const bool tooSmall = !ok && errno == EINVAL;
        CPU_FREE(set);
        if (ok)
            return static_cast<unsigned>(count);
        if (!tooSmall)
            return 0;
    }
    return 0;
}

unsigned CgroupQuotaCores(const std::string& root)
{
    // "ID:CONTROLLERS:PATH"; the unified hierarchy has ID 0 and no controllers.
    std::string unifiedPath;
    std::string cpuPath;
    {
        // Each matching line overwrites the path before it, so when several lines name "cpu", the
        // last one wins.
        std::ifstream groups(root + "/proc/self/cgroup");
        std::string line;
        while (std::getline(groups, line)) {
            const size_t first = line.find(':');
            const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
            if (second == std::string::npos)
                continue;
            const std::string controllers = line.substr(first + 1, second - first - 1);
            const std::string path = line.substr(second + 1);
            // Compares the whole ID field with "0"; only that ID together with an empty controller
            // list marks the unified hierarchy.
            if (line.compare(0, first, "0") == 0 && controllers.empty()) {
                unifiedPath = path;
            } else {
                const std::vector<std::string> names = Split(controllers, ',');
                if (std::find(names.begin(), names.end(), "cpu") != names.end())
                    cpuPath = path;
            }
        }
    }
    // With neither a v2 group nor a v1 cpu group, there is nothing to look up in mountinfo.
    if (unifiedPath.empty() && cpuPath.empty())
        return 0;

    // "ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPEROPTIONS"
    unsigned tightest = 0;
    std::ifstream mounts(root + "/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(word);
        const auto dash = std::find(words.begin(), words.end(), "-");
        // The count of optional fields varies, so the type is found after the "-" separator rather
        // than at a fixed place. A line also needs a mount point (word 4) and three fields after
        // the separator.
        if (words.size() < 5 || dash == words.end() || words.end() - dash < 4)
            continue;
        const std::string& type = dash[1];
        const bool unified = type == "cgroup2";
        bool cpuHierarchy = false;
        if (type == "cgroup") {
            // For v1 the controllers appear among the super options, as in "rw,cpu,cpuacct".
            const std::vector<std::string> options = Split(dash[3], ',');
            cpuHierarchy = std::find(options.begin(), options.end(), "cpu") != options.end();
        }
        const std::string& path = unified ? unifiedPath : cpuPath;
        if ((!unified && !cpuHierarchy) || path.empty())
            continue;
        // words[4] is the mount point and words[3] is the root of the hierarchy that is mounted
        // there.
        const std::string mountPoint = root + Unescape(words[4]);
        const unsigned cores
            = QuotaUpwards(mountPoint, GroupFolder(mountPoint, Unescape(words[3]), path), unified);
        // Keeps the smallest nonzero quota across every matching mount.
        if (cores != 0 && (tightest == 0 || cores < tightest))
            tightest = cores;
    }
    return tightest;
}

unsigned UsableCores(const std::string& root)
{
    // 0 means the mask is unknown, and hardware_concurrency may itself answer 0.
    unsigned cores = AffinityCores();
    if (cores == 0)
        cores = std::thread::hardware_concurrency();
    const unsigned quota = CgroupQuotaCores(root);
    // When both counts are unknown, the quota alone decides; otherwise the smaller wins, so a mask
    // of 16 with a quota of 2 gives 2.
    if (quota != 0)
        cores = std::min(cores == 0 ? quota : cores, quota);
    // Never 0, so callers can size a pool from it directly.
    return std::max(cores, 1u);
}

} // namespace korva
