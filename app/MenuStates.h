#pragma once
// Which menu commands can run, from the flags they depend on. The main window applies the
// states whenever one of those flags changes (not only when a menu opens), so that a shortcut
// never runs a command that its menu shows disabled.
namespace korva {

struct TMenuFlags {
    bool activePageComplete = false; // a page exists, a tab is active and its page is complete
    bool documentModified = false;
    bool dataLoaded = false; // a data store exists and holds loaded data
    bool busy = false; // an import or a page build is running
};

struct TMenuStates {
    bool New = true;
    bool Open = true;
    bool Save = false;
    bool SaveAs = true;
    bool ImportData = true;
    bool Copy = false;
    bool SelectAll = false;
    bool Redraw = false;
    bool FrameSetting = false;
    bool Data = false;
    bool Preference = true;
    bool Export = false; // File > "Export": only a complete page is replayed

    friend bool operator==(const TMenuStates&, const TMenuStates&) = default;
};

// While an import or a page build runs, nothing may start another one or replace what its
// threads use: the document commands, the import and the plot commands wait until it ends.
// Exit stays: closing cancels the running work and waits for it.
TMenuStates MenuStates(const TMenuFlags& flags);

} // namespace korva
