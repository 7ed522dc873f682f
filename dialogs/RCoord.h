#pragma once
// Mapping between data coordinates and the pixels of the selection editor's picture: one
// scale for x and y, the data centred in the canvas inside a margin, y growing upwards.
namespace korva {

class RCoord {
public:
    RCoord(int width, int height);

    // Scale and origins from the bounding box, the canvas size and the margin; nothing while
    // the box is empty.
    void calcScaleData();
    int calcPX(double x) const;
    int calcPY(double y) const;
    double calcX(int px) const;
    double calcY(int py) const;

    double xMax = -1e30;
    double xMin = 1e30;
    double yMax = -1e30;
    double yMin = 1e30;
    double scale = 0;
    double xOrigin = 0;
    double yOrigin = 0;
    int width;
    int height;
    double margin = 0.2;
};

} // namespace korva
