#pragma once
// Polylines in one of eight dash patterns (or solid), recorded as moves and draws; the pattern
// runs on across the polyline's corners.
namespace korva {

class ROrvanePage;

class RStyleLine {
public:
    RStyleLine(ROrvanePage* page, double scale);

    void MoveTo(double x, double y);
    // style 0 solid, 1 to 8 pattern style - 1.
    void LineTo(double x, double y, int style);
    double GetPattern(int pattern, int k) const;
    int GetPatternCount(int pattern) const;

    double position = 0;
    int element = 0;
    double lastX = 0;
    double lastY = 0;
    ROrvanePage* page;
    double scale;
    double patterns[8][20] = {};
    int counts[8] = {};
};

} // namespace korva
