#include "loader/DataLineSource.h"

#include "loader/StartThreads.h"
#include "platform/TextFile.h"
#include "platform/UsableCores.h"

#include <algorithm>

namespace korva {

namespace {
// Text of a batch in characters: few enough that a batch stays in the cache between its read
// and its conversion, many enough that handing batches over costs little.
constexpr size_t kBatchChars = 16 * 1024;
// Enough batches in flight to keep every converter busy; each is fresh memory the first time
// round, and first touches of memory cost as much as reading the text into it.
constexpr size_t kMaxBatches = 6;
// Reading the file is the serial part; past a few converters it is all that is left.
constexpr unsigned kMaxWorkers = 4;
} // namespace

DataLineSource::DataLineSource(TextFileReader& reader, bool threaded)
    : reader_(reader)
    , slots_(kMaxBatches)
    , threaded_(threaded)
{
    if (!threaded_)
        return;
    // The converters take the cores the interpreter leaves, but at least two: the interpreter
    // leaves much of its own core idle, and one converter alone spends its turns reading the
    // file that the other could spend converting.
    const unsigned cores = UsableCores();
    const unsigned workers = std::clamp(cores > 1 ? cores - 1 : 1u, 2u, kMaxWorkers);
    StartThreads(
        workers_, workers, [this] { Work(); }, [this] { StopWorkers(); });
    // Without a worker the lines are read on the caller's thread.
    threaded_ = !workers_.empty();
}

DataLineSource::~DataLineSource() { Stop(); }

void DataLineSource::Stop()
{
    StopWorkers();
    for (std::thread& worker : workers_)
        worker.join();
    workers_.clear();
    // What the workers left is theirs no more.
    for (std::unique_ptr<Batch>& slot : slots_)
        slot.reset();
    spare_.clear();
    batchCount_ = nextTaken_;
    serialEnded_ = true;
}

void DataLineSource::StopWorkers()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    {
        std::lock_guard lock(readMutex_);
        readStop_ = true;
    }
    roomChanged_.notify_all();
    readTurn_.notify_all();
}

std::unique_ptr<DataLineSource::Batch> DataLineSource::NewBatch()
{
    auto batch = std::make_unique<Batch>();
    // A line rarely takes the text beyond its budget; growing to it step by step would leave
    // fresh memory behind at every step.
    batch->text.reserve(kBatchChars + 256);
    return batch;
}

bool DataLineSource::ReadBatch(Batch& batch)
{
    batch.text.clear();
    batch.segments.clear();
    batch.tooLong = false;
    std::u16string_view text;
    while (batch.text.size() < kBatchChars && !reader_.EndOfStream()) {
        if (reader_.ReadLineBlock(text, kBatchChars - batch.text.size())) {
            batch.text.append(text);
        } else {
            batch.tooLong = !reader_.ReadLineView(text) && reader_.LineTooLong();
            batch.text.append(text);
            if (!batch.tooLong)
                batch.text.push_back(u'\n');
        }
        batch.segments.push_back(Segment {batch.text.size(), reader_.Position()});
        if (batch.tooLong)
            break;
    }
    return !batch.segments.empty();
}

void DataLineSource::ConvertLine(Batch& batch, LineEntry entry, std::vector<SValueText>& texts)
{
    entry.firstText = batch.texts.size();
    if (entry.textLength > kCutAsReadChars) {
        // Cut here, all of its value texts would be in memory at once, several times the size
        // of its text; cut as read, only a window of them is, and none past where the import
        // stops. (An overlong line is not read at all.)
        entry.textCount = 0;
        entry.uncut = true;
        batch.lines.push_back(entry);
        return;
    }
    const QStringView line(batch.text.data() + entry.textStart, static_cast<qsizetype>(entry.textLength));
    RKorvaDataLoader::SeparateText(line, texts);
    // Every line holds at least one value text, an empty one for a blank line.
    if (texts.empty())
        texts.push_back(SValueText {});
    for (SValueText& t : texts)
        t.numberStatus = RKorvaDataLoader::ExtractValue(line.sliced(t.start, t.length), t.number);
    entry.textCount = texts.size();
    batch.texts.insert(batch.texts.end(), texts.begin(), texts.end());
    batch.lines.push_back(entry);
}

void DataLineSource::Convert(Batch& batch, std::vector<SValueText>& texts)
{
    batch.texts.clear();
    batch.lines.clear();
    const char16_t* const text = batch.text.data();
    size_t start = 0;
    for (size_t s = 0; s < batch.segments.size(); ++s) {
        const Segment& segment = batch.segments[s];
        if (batch.tooLong && s + 1 == batch.segments.size()) {
            ConvertLine(batch, LineEntry {start, segment.textEnd - start, 0, 0, segment.position, true}, texts);
            break;
        }
        // Every segment ends with a line end; CR LF is one.
        while (start < segment.textEnd) {
            size_t end = start;
            while (end < segment.textEnd && text[end] != u'\n' && text[end] != u'\r')
                ++end;
            ConvertLine(batch, LineEntry {start, end - start, 0, 0, segment.position, false}, texts);
            start = end + 1;
            if (end < segment.textEnd && text[end] == u'\r' && start < segment.textEnd && text[start] == u'\n')
                ++start;
        }
        start = segment.textEnd;
    }
    textsCut_.fetch_add(static_cast<int64_t>(batch.texts.size()), std::memory_order_relaxed);
}

void DataLineSource::Work()
{
    try {
        WorkOnBatches();
    } catch (...) {
        // Memory ran out, most likely. The batch this worker took never comes, so the others
        // stop, and the interpreter meets the failure on its own thread when it wants that batch.
        {
            std::lock_guard lock(mutex_);
            if (!failure_)
                failure_ = std::current_exception();
            stop_ = true;
        }
        {
            std::lock_guard lock(readMutex_);
            readStop_ = true;
        }
        roomChanged_.notify_all();
        readTurn_.notify_all();
        batchReady_.notify_all();
    }
}

void DataLineSource::WorkOnBatches()
{
    std::vector<SValueText> texts;
    for (;;) {
        // A batch number and an empty batch, under the lock that the interpreter takes too.
        std::unique_ptr<Batch> batch;
        uint64_t sequence = 0;
        {
            std::unique_lock lock(mutex_);
            ++waitingWorkers_;
            roomChanged_.wait(
                lock, [this] { return stop_ || nextRead_ >= batchCount_ || nextRead_ - nextTaken_ < kMaxBatches; });
            --waitingWorkers_;
            if (stop_ || nextRead_ >= batchCount_)
                return;
            if (!spare_.empty()) {
                batch = std::move(spare_.back());
                spare_.pop_back();
            } else {
                batch = NewBatch();
            }
            sequence = nextRead_++;
        }
        // The file is read in turn, by batch number, under a lock of its own, so that the
        // interpreter never waits for a read to take a converted batch.
        bool read = false;
        {
            std::unique_lock lock(readMutex_);
            readTurn_.wait(lock, [&] { return readStop_ || nextToRead_ == sequence; });
            if (readStop_)
                return;
            read = !readEnded_ && ReadBatch(*batch);
            readEnded_ = !read;
            ++nextToRead_;
            readTurn_.notify_all();
        }
        if (!read) {
            std::lock_guard lock(mutex_);
            batchCount_ = std::min(batchCount_, sequence);
            spare_.push_back(std::move(batch));
            roomChanged_.notify_all();
            batchReady_.notify_one();
            return;
        }
        Convert(*batch, texts);
        std::lock_guard lock(mutex_);
        slots_[sequence % kMaxBatches] = std::move(batch);
        if (sequence == nextTaken_)
            batchReady_.notify_one();
    }
}

bool DataLineSource::EndOfStream()
{
    if (current_ && next_ < current_->lines.size())
        return false;
    if (!threaded_) {
        if (serialEnded_ || reader_.EndOfStream()) {
            serialEnded_ = true;
            return true;
        }
        // The current batch's lines are all taken; its last may stay on view while the batch
        // before it is refilled.
        std::unique_ptr<Batch> batch = std::move(retired_);
        if (!batch)
            batch = NewBatch();
        retired_ = std::move(current_);
        ReadBatch(*batch);
        Convert(*batch, serialTexts_);
        current_ = std::move(batch);
        next_ = 0;
        return false;
    }
    std::unique_lock lock(mutex_);
    std::unique_ptr<Batch>& slot = slots_[nextTaken_ % kMaxBatches];
    batchReady_.wait(lock, [&] { return slot || nextTaken_ >= batchCount_ || failure_; });
    if (!slot) {
        if (failure_)
            std::rethrow_exception(failure_);
        return true;
    }
    if (retired_)
        spare_.push_back(std::move(retired_));
    retired_ = std::move(current_);
    current_ = std::move(slot);
    ++nextTaken_;
    next_ = 0;
    // Waiting workers are woken together once half the slots are free, not once per batch:
    // on a loaded machine every wake-up costs.
    if (waitingWorkers_ > 0 && nextRead_ - nextTaken_ == kMaxBatches / 2)
        roomChanged_.notify_all();
    return false;
}

bool DataLineSource::Next(Line& line)
{
    if (EndOfStream())
        return false;
    const LineEntry& entry = current_->lines[next_++];
    line.text = QString::fromRawData(reinterpret_cast<const QChar*>(current_->text.data() + entry.textStart),
        static_cast<qsizetype>(entry.textLength));
    line.texts = current_->texts.data() + entry.firstText;
    line.textCount = entry.textCount;
    line.position = entry.position;
    line.tooLong = entry.tooLong;
    line.uncut = entry.uncut;
    return true;
}

} // namespace korva
