#pragma once
// The lines of a data file as the value reader takes them, read, split into value texts and
// converted to numbers on a thread of its own so that the interpreter only runs the program.
#include "loader/RKorvaDataLoader.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace korva {

class TextFileReader;

class DataLineSource {
public:
    struct Line {
        QString text;
        // Every line holds at least one value text, an empty one for a blank line.
        std::vector<SValueText> texts;
        // Bytes of the file taken in when the line was read.
        int64_t position = 0;
    };

    // Starts reading at once; the reader belongs to the source until it is destroyed.
    explicit DataLineSource(TextFileReader& reader);
    ~DataLineSource();
    DataLineSource(const DataLineSource&) = delete;
    DataLineSource& operator=(const DataLineSource&) = delete;

    // True when no line is left.
    bool EndOfStream();
    // Moves the next line into line; false at the end.
    bool Next(Line& line);

    // Splits a line and converts each value text, as the reader thread does.
    static void Prepare(Line& line);

private:
    void Run();

    TextFileReader& reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<Line>> batches_;
    bool done_ = false;
    bool stop_ = false;
    std::vector<Line> current_;
    size_t next_ = 0;
    std::thread thread_;
};

} // namespace korva
