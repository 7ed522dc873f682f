#pragma once
// The replay of a page into the PostScript body of one page of a document.
#include "pages/RecordDecoder.h"

#include <cstdio>
#include <string>

namespace korva {

class TPostScriptReplay : public TPageReplay {
public:
    TPostScriptReplay(const ROrvanePage& page, FILE* file, int pageNumber);

    // Appends the page's PostScript text to the file, numbers written the C way; the result as
    // of Run.
    int Write();

protected:
    // Records with values no file may hold are passed over: the rest of the page stays valid
    // PostScript.
    bool Accepts(const SRecord& r) const override { return UsedValuesFinite(r); }
    void BeforeRecord() override;
    int Finish(int result) override;

    void Size(const SRecord& r) override;
    void Plot(const SRecord& r) override;
    void Pen(const SRecord& r) override;
    void Text(const SRecord& r) override;
    void Origin(const SRecord& r) override;
    void Factor(const SRecord& r) override;
    void Arc(const SRecord& r) override;
    void Dash(const SRecord& r) override;
    void Font(const SRecord& r) override;
    void Fill(const SRecord& r) override;
    void FreePenColor(const SRecord& r) override;
    void FreePenWidth(const SRecord& r) override;

private:
    // "x u y u" followed by the tail.
    void XY(double x, double y, const char* tail);

    FILE* file_;
    const int pageNumber_;
    double pointsPerUnit_ = 72 / 25.4;
    double freePenWidth_ = 1.0;
    int freePenColor_ = clBlack;
    std::string out_;
};

} // namespace korva
