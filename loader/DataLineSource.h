#pragma once
// The lines of a data file as the value reader takes them, read, split into value texts and
// converted to numbers on threads of their own so that the interpreter only runs the program.
// Lines travel in batches that hold their text and value texts in one block each. Workers
// take consecutive runs of whole lines from the file one after the other, then split them into
// lines and convert them side by side; the batches are handed out strictly in file order.
#include "loader/RKorvaDataLoader.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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
        // The line was longer than the reader takes: text holds its start, and no line follows.
        bool tooLong = false;
        // A long line whose value texts are left to the taker to cut as it reads them
        // (CutValueTexts): texts is then empty.
        bool uncut = false;
    };

    // Lines longer than this (in characters) are handed over uncut.
    static constexpr size_t kCutAsReadChars = 64 * 1024;

    // Starts reading at once; the reader belongs to the source until it is destroyed. Without
    // threads the lines are read and converted on the caller's thread as they are taken: a
    // small file is read sooner than threads start.
    explicit DataLineSource(TextFileReader& reader, bool threaded = true);
    ~DataLineSource();
    DataLineSource(const DataLineSource&) = delete;
    DataLineSource& operator=(const DataLineSource&) = delete;

    // True when no line is left.
    bool EndOfStream();
    // The next line; false at the end.
    bool Next(Line& line);
    // Ends the reading: the workers stop, and the batches read ahead go. The line taken last
    // stays on view; no line follows it, and the file is no longer used.
    void Stop();
    // Value texts cut so far, of lines taken or read ahead: the work done for them.
    int64_t TextsCut() const { return textsCut_.load(std::memory_order_relaxed); }

private:
    struct LineEntry {
        size_t textStart;
        size_t textLength;
        size_t firstText;
        size_t textCount;
        int64_t position;
        bool tooLong;
        bool uncut = false;
    };
    // A run of text as the reader gave it: its end in the batch's text, and the reader's
    // position after it.
    struct Segment {
        size_t textEnd;
        int64_t position;
    };
    struct Batch {
        // Whole lines with their line ends; a line that ends the reading (too long) comes last,
        // without one.
        std::u16string text;
        std::vector<Segment> segments;
        bool tooLong = false;
        std::vector<SValueText> texts;
        std::vector<LineEntry> lines;
    };

    void Work();
    void WorkOnBatches();
    // Asks the workers to end.
    void StopWorkers();
    static std::unique_ptr<Batch> NewBatch();
    // Reads the next lines of the file into batch; false when none was left.
    bool ReadBatch(Batch& batch);
    // Splits the batch's text into lines and converts their values.
    void Convert(Batch& batch, std::vector<SValueText>& texts);
    static void ConvertLine(Batch& batch, LineEntry entry, std::vector<SValueText>& texts);

    TextFileReader& reader_;
    std::atomic<int64_t> textsCut_ = 0;
    std::mutex mutex_;
    // Workers wait for room or the end; the interpreter waits for the batch it takes next.
    std::condition_variable roomChanged_;
    std::condition_variable batchReady_;
    // Converted batches by sequence number modulo the slot count; a batch is read only when
    // its slot is free, which also bounds the memory in flight.
    std::vector<std::unique_ptr<Batch>> slots_;
    // Used batches go back to the workers, which refill them without new allocations.
    std::vector<std::unique_ptr<Batch>> spare_;
    uint64_t nextRead_ = 0;
    uint64_t nextTaken_ = 0;
    // Batches read in all once the file is used up.
    uint64_t batchCount_ = UINT64_MAX;
    bool stop_ = false;
    // What ended a worker (memory running out), for the interpreter to meet on its thread.
    std::exception_ptr failure_;
    unsigned waitingWorkers_ = 0;
    std::unique_ptr<Batch> current_;
    // The batch before the current one, whose last line may still be on view.
    std::unique_ptr<Batch> retired_;
    size_t next_ = 0;
    // Reading the file: batch numbers take their turn in order.
    std::mutex readMutex_;
    std::condition_variable readTurn_;
    uint64_t nextToRead_ = 0;
    bool readEnded_ = false;
    bool readStop_ = false;
    bool threaded_; // false too when no worker could be started
    std::vector<std::thread> workers_;
    std::vector<SValueText> serialTexts_;
    bool serialEnded_ = false;
};

} // namespace korva
