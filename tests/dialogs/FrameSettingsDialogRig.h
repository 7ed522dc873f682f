#pragma once
// "Frame Settings" opened on a bundled example with its data imported.
#include "app/DocumentFile.h"
#include "dialogs/ui/TForm2.h"
#include "platform/ui/DialogControls.h"
#include "support/ImportedExample.h"
#include "support/ListClicks.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace korva::test {

// A bundled example document with its data imported.
struct FrameSettingsExample : ImportedExample {
    explicit FrameSettingsExample(const char* name)
        : ImportedExample(name)
    {
        host.redraw = true; // the dialog clears it when it opens
    }

    // The document's lines as a save would write them, with the host's frame settings.
    QStringList SavedLines()
    {
        KorvaDocument copy = document;
        copy.FrameSetting = host.frames;
        QStringList lines;
        QString problem;
        EXPECT_TRUE(WriteDocumentLines(copy, QStringLiteral("/tmp/x.Korva"), 1000500, lines, &problem))
            << problem.toStdString();
        return lines;
    }
};

// "Frame Settings" shown on a host, with its frame list read and clicked as a user would.
class FrameSettingsDialog {
public:
    explicit FrameSettingsDialog(TKorvaHost& host)
        : form(nullptr, host)
    {
        Form2 = &form;
        form.show();
    }
    ~FrameSettingsDialog() { Form2 = nullptr; }

    QStringList Lines() const
    {
        QStringList lines;
        for (int i = 0; i < form.CheckListBox1->Count(); ++i)
            lines << form.CheckListBox1->LineText(i) + (form.CheckListBox1->Checked(i) ? " [x]" : " [ ]");
        return lines;
    }
    // Which of Delete, Copy, up and down are enabled, as "DCud" with '-' for disabled.
    QString ListButtons() const
    {
        QString s;
        s += form.BitBtn2->isEnabled() ? 'D' : '-';
        s += form.BitBtn9->isEnabled() ? 'C' : '-';
        s += form.BitBtn3->isEnabled() ? 'u' : '-';
        s += form.BitBtn4->isEnabled() ? 'd' : '-';
        return s;
    }
    void ClickLine(int line) { testing::ClickLine(form.CheckListBox1, line); }
    void ClickMark(int line) { testing::ClickCheckMark(form.CheckListBox1, line); }
    void TypeTitle(const QString& title)
    {
        form.LabeledEdit1->clear();
        QTest::keyClicks(form.LabeledEdit1, title);
    }

    TForm2 form;
};

} // namespace korva::test
