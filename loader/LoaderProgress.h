#pragma once
// The progress display an import moves. The loader only talks to this interface, so the
// compiler and the interpreter need no window; the loader threads plug in a real bar.

namespace korva {

class LoaderProgress {
public:
    virtual ~LoaderProgress() = default;

    virtual void SetRange(int minimum, int maximum) = 0;
    virtual void SetPosition(int position) = 0;
    virtual void SetVisible(bool visible) = 0;
};

} // namespace korva
