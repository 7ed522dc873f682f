#pragma once
// What a tool was doing when memory ran out, and what it had written whole when it failed. Each
// tool names its phases as it enters them; its main runs the rest inside RunOutOfMemoryGuarded,
// which turns a std::bad_alloc from any phase into one line on standard error, "TOOL: not enough
// memory to " and the phase ("not enough memory to import the data", "... to draw page 3"), and
// exit status 1.
//
// An address-space limit cannot be set under AddressSanitizer, which reserves terabytes of it:
// with the environment variable KORVA_TOOL_MEMORY_FAULT set to a phase's words ("import the
// data", "draw page 2"), entering that phase throws std::bad_alloc as if memory had run out
// there, so that the tests can reach every phase's message in any build.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace korva {

class TToolPhase {
public:
    explicit TToolPhase(const char* tool)
        : tool_(tool)
        , fault_(std::getenv("KORVA_TOOL_MEMORY_FAULT"))
    {
    }

    // Enters a phase: `what` is a text that lives as long as the program ("import the data");
    // a number above 0 follows it ("draw page" and 3 give "draw page 3").
    void Enter(const char* what, int number = 0)
    {
        what_ = what;
        number_ = number;
        if (fault_ != nullptr) {
            char words[128];
            if (std::strcmp(Words(words, sizeof words), fault_) == 0)
                throw std::bad_alloc();
        }
    }

    // Notes an output of the tool written whole, by the label its messages give it: a failure
    // after it names it, memory running out included ("TOOL: written before the failure: A, B").
    void Wrote(const std::string& label)
    {
        written_ += written_.empty() ? std::string(tool_) + ": written before the failure: " : std::string(", ");
        written_ += label;
    }

    // After a failure: the line that names what was written whole before it, when anything was.
    // Memory may have run out: it is written without allocating.
    void TellWritten() const
    {
        if (!written_.empty())
            std::fprintf(stderr, "%s\n", written_.c_str());
    }

    // The phase's line on standard error, then the outputs already written.
    void TellOutOfMemory() const
    {
        char words[128];
        std::fprintf(stderr, "%s: not enough memory to %s\n", tool_, Words(words, sizeof words));
        TellWritten();
    }

private:
    const char* Words(char* out, size_t size) const
    {
        if (number_ > 0)
            std::snprintf(out, size, "%s %d", what_, number_);
        else
            std::snprintf(out, size, "%s", what_);
        return out;
    }

    const char* tool_;
    const char* fault_;
    std::string written_;
    const char* what_ = "start";
    int number_ = 0;
};

// body() is the tool's work, given the phase to keep up to date; its exit status, or 1 when
// memory ran out.
template <typename Body> int RunOutOfMemoryGuarded(const char* tool, Body&& body)
{
    TToolPhase phase(tool);
    try {
        return body(phase);
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        phase.TellOutOfMemory();
        return 1;
    }
}

} // namespace korva
