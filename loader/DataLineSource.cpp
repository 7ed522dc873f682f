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

void DataLineSource::Run()
{
    QString line;
    std::vector<SValueText> texts;
    for (;;) {
        std::unique_ptr<Batch> batch;
        {
            std::lock_guard lock(mutex_);
            if (!spare_.empty()) {
                batch = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        if (batch) {
            batch->text.clear();
            batch->texts.clear();
            batch->lines.clear();
        } else {
            batch = std::make_unique<Batch>();
            batch->lines.reserve(kBatchLines);
        }
        while (batch->lines.size() < kBatchLines && !reader_.EndOfStream()) {
            reader_.ReadLine(line);
            RKorvaDataLoader::SeparateText(QStringView(line), texts);
            // Every line holds at least one value text, an empty one for a blank line.
            if (texts.empty())
                texts.push_back(SValueText {});
            for (SValueText& t : texts)
                t.numberStatus = RKorvaDataLoader::ExtractValue(QStringView(line).sliced(t.start, t.length), t.number);
            batch->lines.push_back(LineEntry {batch->text.size(), static_cast<size_t>(line.size()), batch->texts.size(),
                texts.size(), reader_.Position()});
            batch->text.append(reinterpret_cast<const char16_t*>(line.utf16()), static_cast<size_t>(line.size()));
            batch->texts.insert(batch->texts.end(), texts.begin(), texts.end());
        }
        const bool last = batch->lines.size() < kBatchLines;
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stop_ || batches_.size() < kMaxBatches; });
        if (stop_)
            return;
        if (!batch->lines.empty())
            batches_.push_back(std::move(batch));
        done_ = last;
        changed_.notify_all();
        if (last)
            return;
    }
}

bool DataLineSource::EndOfStream()
{
    if (current_ && next_ < current_->lines.size())
        return false;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return done_ || !batches_.empty(); });
    if (batches_.empty())
        return true;
    if (retired_)
        spare_.push_back(std::move(retired_));
    retired_ = std::move(current_);
    current_ = std::move(batches_.front());
    batches_.pop_front();
    next_ = 0;
    changed_.notify_all();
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
    return true;
}

} // namespace korva
