/*
 * Replaces the installed UI services for one object's life: each request the program makes is
 * appended to shown_, and each one that needs an answer takes the next step from a first-in
 * first-out script filled by the Answer methods. Plain messages and exception boxes are only
 * recorded. A step that is missing or of the wrong kind adds a test failure and the request
 * behaves as if closed, while a Cancel step fits any request. The destructor puts the previous
 * services back and expects every hourglass begun to have ended.
 */
#include "support/ScriptedUiServices.h"

#include <gtest/gtest.h>

namespace korva {

const char* UiKindName(TUiKind kind)
{
    switch (kind) {
    case TUiKind::Message:
        return "message";
    case TUiKind::MessageDlg:
        return "message dialog";
    case TUiKind::MessageBox:
        return "message box";
    case TUiKind::Exception:
        return "exception box";
    case TUiKind::OpenFile:
        return "open dialog";
    case TUiKind::SaveFile:
        return "save dialog";
    case TUiKind::OpenFileWithEncoding:
        return "open dialog with encodings";
    case TUiKind::SelectDirectory:
        return "folder selection";
    case TUiKind::ChooseColor:
        return "colour dialog";
    case TUiKind::PrinterSetup:
        return "printer set-up";
    }
    // Reached only for a value outside the listed kinds.
    return "?";
}

namespace {

// A scripted answer must be a button the question offers (None: closed without a button).
void ExpectOffered(TModalResult result, TMsgDlgButtons buttons, const QString& text)
{
    bool offered = true;
    switch (result) {
    // Closing without a button is always allowed.
    case TModalResult::None:
        break;
    case TModalResult::OK:
        offered = buttons.Contains(TMsgDlgBtn::OK);
        break;
    case TModalResult::Cancel:
        offered = buttons.Contains(TMsgDlgBtn::Cancel);
        break;
    case TModalResult::Yes:
        offered = buttons.Contains(TMsgDlgBtn::Yes);
        break;
    case TModalResult::No:
        offered = buttons.Contains(TMsgDlgBtn::No);
        break;
    case TModalResult::NoToAll:
        offered = buttons.Contains(TMsgDlgBtn::NoToAll);
        break;
    case TModalResult::YesToAll:
        offered = buttons.Contains(TMsgDlgBtn::YesToAll);
        break;
    }
    EXPECT_TRUE(offered) << "scripted answer " << static_cast<int>(result) << " is not a button of \""
                         << text.toStdString() << "\"";
}

} // namespace

ScriptedUiServices::ScriptedUiServices() { previous_ = UiServices::SetInstance(this); }

ScriptedUiServices::~ScriptedUiServices()
{
    // Restoring first keeps later UI calls away from this object once it is gone.
    UiServices::SetInstance(previous_);
    EXPECT_EQ(hourglassDepth_, 0) << "hourglass left on";
}

// Steps are queued in call order, so a test scripts answers in the order the program will ask.
void ScriptedUiServices::Answer(TModalResult result) { script_.push_back({Kind::Result, result, {}, 0, 0, false}); }

void ScriptedUiServices::AnswerFile(const QString& path, int encoding)
{
    script_.push_back({Kind::File, TModalResult::OK, path, encoding, 0, false});
}

void ScriptedUiServices::AnswerColor(TColor color)
{
    script_.push_back({Kind::Color, TModalResult::OK, {}, 0, color, false});
}

void ScriptedUiServices::AnswerAccept(bool accepted)
{
    script_.push_back({Kind::Accept, TModalResult::OK, {}, 0, 0, accepted});
}

void ScriptedUiServices::AnswerCancel() { script_.push_back({Kind::Cancel, TModalResult::Cancel, {}, 0, 0, false}); }

QStringList ScriptedUiServices::Texts() const
{
    QStringList texts;
    for (const TUiShown& shown : shown_)
        if (shown.kind == TUiKind::Message || shown.kind == TUiKind::MessageDlg || shown.kind == TUiKind::MessageBox
            || shown.kind == TUiKind::Exception)
            texts.append(shown.text);
    return texts;
}

std::optional<ScriptedUiServices::Step> ScriptedUiServices::Next(Kind wanted)
{
    // Every caller records its request before calling, so shown_ is never empty here and its last
    // entry names the request in failure messages.
    const TUiShown& shown = shown_.back();
    if (script_.empty()) {
        ADD_FAILURE() << "UI script is empty at the " << UiKindName(shown.kind) << " \"" << shown.title.toStdString()
                      << "\": \"" << shown.text.toStdString() << "\"";
        return std::nullopt;
    }
    Step step = script_.front();
    // The step is removed even when it does not fit, so later requests still meet their own
    // scripted steps rather than this one.
    script_.pop_front();
    if (step.kind != wanted && step.kind != Kind::Cancel) {
        ADD_FAILURE() << "UI script answer does not fit the " << UiKindName(shown.kind) << " \""
                      << shown.text.toStdString() << "\"";
        return std::nullopt;
    }
    return step;
}

void ScriptedUiServices::ShowMessage(const QString& text)
{
    shown_.push_back({TUiKind::Message, {}, text, TMsgDlgBtn::OK, TMsgDlgType::Information, {}});
}

TModalResult ScriptedUiServices::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    shown_.push_back({TUiKind::MessageDlg, {}, text, buttons, type, {}});
    const std::optional<Step> step = Next(Kind::Result);
    if (!step || step->kind == Kind::Cancel)
        return buttons.Contains(TMsgDlgBtn::Cancel) ? TModalResult::Cancel : TModalResult::None;
    // Answers outside the offered buttons are flagged but still returned.
    ExpectOffered(step->result, buttons, text);
    return step->result;
}

TModalResult ScriptedUiServices::MessageBox(const QString& text, const QString& title, TMsgDlgButtons buttons)
{
    shown_.push_back({TUiKind::MessageBox, title, text, buttons, TMsgDlgType::Information, {}});
    const std::optional<Step> step = Next(Kind::Result);
    if (!step || step->kind == Kind::Cancel)
        return buttons.Contains(TMsgDlgBtn::Cancel) ? TModalResult::Cancel : TModalResult::None;
    ExpectOffered(step->result, buttons, text);
    return step->result;
}

void ScriptedUiServices::ShowException(const QString& message)
{
    shown_.push_back({TUiKind::Exception, {}, message, TMsgDlgBtn::OK, TMsgDlgType::Error, {}});
}

std::optional<QString> ScriptedUiServices::OpenFile(const TFileDialogOptions& options)
{
    shown_.push_back({TUiKind::OpenFile, options.title, options.filter, {}, TMsgDlgType::Information, options});
    const std::optional<Step> step = Next(Kind::File);
    if (!step || step->kind == Kind::Cancel)
        return std::nullopt;
    return step->path;
}

std::optional<QString> ScriptedUiServices::SaveFile(const TFileDialogOptions& options)
{
    shown_.push_back({TUiKind::SaveFile, options.title, options.filter, {}, TMsgDlgType::Information, options});
    const std::optional<Step> step = Next(Kind::File);
    if (!step || step->kind == Kind::Cancel)
        return std::nullopt;
    return step->path;
}

std::optional<TOpenWithEncoding> ScriptedUiServices::OpenFileWithEncoding(
    const TFileDialogOptions& options, const QStringList& encodings, int encodingIndex)
{
    shown_.push_back(
        {TUiKind::OpenFileWithEncoding, options.title, options.filter, {}, TMsgDlgType::Information, options});
    const std::optional<Step> step = Next(Kind::File);
    if (!step || step->kind == Kind::Cancel)
        return std::nullopt;
    (void)encodingIndex;
    // With three encodings, only 0 to 2 pass.
    EXPECT_TRUE(step->encoding >= 0 && step->encoding < encodings.size()) << "scripted encoding out of the list";
    return TOpenWithEncoding {step->path, step->encoding};
}

std::optional<QString> ScriptedUiServices::SelectDirectory(const QString& caption, const QString& initialDir)
{
    TFileDialogOptions options;
    options.title = caption;
    options.initialDir = initialDir;
    shown_.push_back({TUiKind::SelectDirectory, caption, {}, {}, TMsgDlgType::Information, options});
    const std::optional<Step> step = Next(Kind::File);
    if (!step || step->kind == Kind::Cancel)
        return std::nullopt;
    return step->path;
}

std::optional<TColor> ScriptedUiServices::ChooseColor(TColor initial)
{
    // The initial colour is recorded as text so a test can read it from the entry.
    shown_.push_back({TUiKind::ChooseColor, {}, QString::number(initial), {}, TMsgDlgType::Information, {}});
    const std::optional<Step> step = Next(Kind::Color);
    if (!step || step->kind == Kind::Cancel)
        return std::nullopt;
    return step->color;
}

bool ScriptedUiServices::PrinterSetup()
{
    shown_.push_back({TUiKind::PrinterSetup, {}, {}, {}, TMsgDlgType::Information, {}});
    const std::optional<Step> step = Next(Kind::Accept);
    // A Cancel step, a missing step or an Accept step with false all answer false.
    return step && step->kind == Kind::Accept && step->accepted;
}

void ScriptedUiServices::BeginHourglass()
{
    ++hourglassDepth_;
    // Depth tracks nesting and must return to zero; the count keeps every begin for tests to read.
    ++hourglassCount_;
}

void ScriptedUiServices::EndHourglass()
{
    EXPECT_GT(hourglassDepth_, 0) << "hourglass ended more often than begun";
    // Extra ends are reported without driving the depth negative.
    if (hourglassDepth_ > 0)
        --hourglassDepth_;
}

} // namespace korva
