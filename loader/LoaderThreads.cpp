#include "loader/LoaderThreads.h"

#include "loader/DataFileMessage.h"
#include "platform/UiServices.h"

#include <exception>
#include <new>

namespace korva {

std::vector<SScalarTable> CopyScalarInfo(const RKorvaDataLoader& store)
{
    const int count = store.GetScalarCount();
    std::vector<SScalarTable> info(count > 0 ? count : 0);
    for (int i = 0; i < count; ++i) {
        SScalarTable& entry = info[i];
        store.GetScalarInfo(i, &entry);
        for (int g = entry.gridCount < 0 ? 0 : entry.gridCount; g < 3; ++g)
            entry.grids[g] = 0;
    }
    return info;
}

TKVDLThread::TKVDLThread(bool createSuspended, const QString& dataFile, int encoding, const QStringList& formatScript,
    LoaderProgress* progressBar, int64_t capacity)
    : TThread(createSuspended)
    , DataFile(dataFile)
    , Encoding(encoding)
    , FormatScript(formatScript)
    , ProgressBar(progressBar)
    , capacity_(capacity)
{
    FreeOnTerminate = true;
}

TKVDLThread::~TKVDLThread() = default;

void TKVDLThread::Cancel()
{
    cancel_.store(true);
    if (RKorvaDataLoader* store = live_.load())
        store->CancelFlag.store(true);
}

void TKVDLThread::RunImport()
{
    Phase = 0;
    try {
        store_ = std::make_unique<RKorvaDataLoader>(FormatScript, Encoding, capacity_, ProgressBar);
        // Published before the flag is read again: a Cancel either finds the store or has set
        // the flag this reads.
        live_.store(store_.get());
        if (cancel_.load())
            store_->CancelFlag.store(true);
        PhaseChanged();
        Result = store_->AssembleCode();
        if (Result == 0) {
            Phase = 1;
            PhaseChanged();
            Result = store_->LoadData(DataFile);
        }
        if (Result == 0 && store_->GetScalarCount() < 0) {
            Result = kImportNoData;
            Message = QStringLiteral("No data has been imported.");
        } else if (Result != 0) {
            store_->GetLoaderErrorMsg(Message);
            // A format error can share the number: only the import opens the file.
            if (Phase == 1 && Result == kImportOpenFailed)
                Message = NameUnopenedDataFile(Message, DataFile);
        } else {
            Phase = 2;
        }
    } catch (const std::bad_alloc&) {
        Result = kImportNoData;
        Message = QStringLiteral("not enough memory to import the data");
    } catch (const std::exception& error) {
        // A failure of the platform: a failure like any other.
        Result = kImportNoData;
        Message = QString::fromLocal8Bit(error.what());
    }
}

TKVDLExecuteSilent::TKVDLExecuteSilent(bool createSuspended, const QString& dataFile, int encoding,
    const QStringList& formatScript, LoaderProgress* progressBar, TImportHost& host)
    : TKVDLThread(createSuspended, dataFile, encoding, formatScript, progressBar, host.MaxValueCount())
    , host_(host)
{
    OnTerminate = [this](TThread* sender) { KVDLTerminate(sender); };
}

void TKVDLExecuteSilent::Execute()
{
    Synchronize([this] {
        // The store of the previous document goes now, while no page build can be using it.
        host_.SetDataLoader(nullptr);
        host_.ShowImportPanel();
    });
    RunImport();
}

void TKVDLExecuteSilent::KVDLTerminate(TThread*)
{
    host_.ImportEnded();
    // A failed store goes before the message is shown: when memory ran out, it holds most of it.
    if (Result != 0)
        store_.reset();
    if (Result > 0 && !Message.isEmpty())
        UiServices::Instance().MessageDlg(Message, TMsgDlgType::Confirmation, TMsgDlgBtn::OK);
    if (Result != 0)
        host_.ReleaseDocumentLock();
    if (ProgressBar != nullptr)
        ProgressBar->SetVisible(true);
    host_.HideImportPanel();
    if (Result != 0)
        return;
    std::vector<SScalarTable> info = CopyScalarInfo(*store_);
    host_.SetDataLoader(std::move(store_));
    host_.SetImportedData(DataFile, Encoding);
    host_.SetScalarInfo(std::move(info));
    host_.CreateAllPages();
}

TKVDLExecute::TKVDLExecute(bool createSuspended, const QString& dataFile, int encoding, const QStringList& formatScript,
    LoaderProgress* progressBar, TImportHost& host, TImportDialog& dialog)
    : TKVDLThread(createSuspended, dataFile, encoding, formatScript, progressBar, host.MaxValueCount())
    , host_(host)
    , dialog_(dialog)
{
    OnTerminate = [this](TThread* sender) { KVDLTerminate(sender); };
}

void TKVDLExecute::Execute()
{
    Message.clear();
    Synchronize([this] {
        // The document's store gives way to the import's, whatever its outcome. Its script and
        // data file stay until the import succeeds: a document saved after a failed import must
        // still name a script that reads its data file.
        host_.SetDataLoader(nullptr);
    });
    RunImport();
}

void TKVDLExecute::PhaseChanged()
{
    Synchronize([this] { UpdateStatusBar(); });
}

void TKVDLExecute::UpdateStatusBar()
{
    if (Phase == 0 || Phase == 1)
        dialog_.ImportPhaseChanged(Phase);
}

void TKVDLExecute::KVDLTerminate(TThread*)
{
    host_.ImportEnded();
    if (Phase == 2) {
        host_.SetDataLoader(std::move(store_));
        host_.SetImportFormat(FormatScript);
        host_.SetImportedData(dialog_.ImportDataFileName(), dialog_.ImportEncoding());
        host_.SetDocumentModified();
    } else {
        store_.reset();
    }
    dialog_.ImportEnded(Phase, Result, DataFile, Message);
}

} // namespace korva
