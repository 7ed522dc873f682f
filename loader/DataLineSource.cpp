#include "loader/DataLineSource.h"

#include "platform/TextFile.h"

namespace korva {

namespace {
constexpr size_t kBatchLines = 1024;
constexpr size_t kMaxBatches = 8;
} // namespace

DataLineSource::DataLineSource(TextFileReader& reader)
    : reader_(reader)
    , thread_([this] { Run(); })
{
}

DataLineSource::~DataLineSource()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void DataLineSource::Prepare(Line& line)
{
    RKorvaDataLoader::SeparateText(QStringView(line.text), line.texts);
    if (line.texts.empty())
        line.texts.push_back(SValueText {});
    const QStringView text(line.text);
    for (SValueText& t : line.texts) {
        t.numberStatus = RKorvaDataLoader::ExtractValue(text.sliced(t.start, t.length), t.number);
    }
}

void DataLineSource::Run()
{
    for (;;) {
        std::vector<Line> batch;
        batch.reserve(kBatchLines);
        while (batch.size() < kBatchLines && !reader_.EndOfStream()) {
            Line line;
            reader_.ReadLine(line.text);
            line.position = reader_.Position();
            Prepare(line);
            batch.push_back(std::move(line));
        }
        const bool last = batch.size() < kBatchLines;
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stop_ || batches_.size() < kMaxBatches; });
        if (stop_)
            return;
        if (!batch.empty())
            batches_.push_back(std::move(batch));
        done_ = last;
        changed_.notify_all();
        if (last)
            return;
    }
}

bool DataLineSource::EndOfStream()
{
    if (next_ < current_.size())
        return false;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return done_ || !batches_.empty(); });
    if (batches_.empty())
        return true;
    current_ = std::move(batches_.front());
    batches_.pop_front();
    next_ = 0;
    changed_.notify_all();
    return current_.empty();
}

bool DataLineSource::Next(Line& line)
{
    if (EndOfStream())
        return false;
    line = std::move(current_[next_++]);
    return true;
}

} // namespace korva
