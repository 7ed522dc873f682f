#pragma once
// The lines of a data file as the value reader takes them, read, split into value texts and
// converted to numbers on a thread of their own so that the interpreter only runs the program.
// Lines travel in batches that hold their text and value texts in one block each.
#include "loader/RKorvaDataLoader.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace korva {

class TextFileReader;

class DataLineSource {
public:
    struct Line {
        // A view of the batch that holds it: valid until the line after the next one is taken.
        QString text;
        const SValueText* texts = nullptr;
        size_t textCount = 0;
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
    // The next line; false at the end.
    bool Next(Line& line);

private:
    struct LineEntry {
        size_t textStart;
        size_t textLength;
        size_t firstText;
        size_t textCount;
        int64_t position;
    };
    struct Batch {
        std::u16string text;
        std::vector<SValueText> texts;
        std::vector<LineEntry> lines;
    };

    void Run();

    TextFileReader& reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Batch>> batches_;
    // Used batches go back to the reader thread, which refills them without new allocations.
    std::vector<std::unique_ptr<Batch>> spare_;
    bool done_ = false;
    bool stop_ = false;
    std::unique_ptr<Batch> current_;
    // The batch before the current one, whose last line may still be on view.
    std::unique_ptr<Batch> retired_;
    size_t next_ = 0;
    std::thread thread_;
};

} // namespace korva
