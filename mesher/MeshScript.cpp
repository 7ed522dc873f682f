/*
 * Runs a line-by-line text script against an RMeshEditor through the editor's own checks, and
 * prints a drawing back as text. RunMeshScript first finds the last undo line. It then hands each
 * line to Runner, which parses a command, checks its arguments and the caps, takes an undo
 * snapshot, changes the editor's tables and keeps its own RMeshGrid in step. While Runner lives,
 * the editor's grid pointer points at that grid. Text reaching LogUiServices::Note goes into the
 * same log as the script's errors, tagged with the line being run. After the last line, Finish
 * rewrites each cap's first refusal with its totals.
 */
#include "mesher/MeshScript.h"

#include "mesher/MeshGrid.h"
#include "mesher/ROutlineMesher.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace korva {

namespace {

// Records the editor's message boxes with the line that brought each; the editor asks nothing
// else.
class LogUiServices final : public WindowlessUiServices {
public:
    // line_ is a reference to the Runner's counter, so each note carries the line current when it
    // arrives; result and the counter must outlive this object, as they do in RunMeshScript, where
    // both are declared before it.
    LogUiServices(TMeshScriptResult& result, const int& line)
        : result_(result)
        , line_(line)
    {
    }
    void Note(const QString& text) override
    {
        result_.log.append(text);
        // Notes do not add to errors: a change the editor refuses with a message is logged but not
        // counted.
        result_.logLines.push_back(line_);
    }

private:
    TMeshScriptResult& result_;
    const int& line_;
};

// 15 significant digits, enough to tell most doubles apart in DescribeMesh.
QString Number(double v) { return QString::number(v, 'g', 15); }

bool ToDouble(const QString& text, double& out)
{
    bool ok = false;
    out = text.toDouble(&ok);
    // Infinities and NaN are refused as well as text that is not a number.
    return ok && std::isfinite(out);
}

bool ToInt(const QString& text, int& out)
{
    bool ok = false;
    out = text.toInt(&ok);
    // Fails on text that is not a base-10 int or does not fit one.
    return ok;
}

// The defaults here are the script's defaults; a point line uses only attribute.
struct SegmentOptions {
    int kind = 1;
    int divisions = 1;
    double ratio = 0.0;
    int attribute = 0;
    int region = 0;
};

class Runner {
public:
    // The grid is built from the mesh as it stands; the editor's previous grid pointer is saved so
    // the destructor can put it back.
    Runner(RMeshEditor& mesh, const TMeshScriptLimits& limits, TMeshScriptResult& result)
        : mesh_(mesh)
        , limits_(limits)
        , result_(result)
        , grid_(mesh)
        , previousGrid_(mesh.grid)
    {
        // From here on the editor's own checks consult this grid, so every change below must keep
        // it current.
        mesh_.grid = &grid_;
    }
    // Copying is deleted because two copies would each restore the saved pointer.
    ~Runner() { mesh_.grid = previousGrid_; }
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Whether an undo line comes later: only then can a snapshot taken now be asked for.
    bool undoFollows = true;
    // The line being run, from 1.
    const int& line() const { return line_; }

    void Line(int number, const QString& line)
    {
        // The comment is cut before splitting, so a '#' inside a word also ends the line.
        QString text = line;
        const qsizetype hash = text.indexOf('#');
        if (hash >= 0)
            text.truncate(hash);
        const QStringList words = text.split(' ', Qt::SkipEmptyParts);
        // A blank or comment-only line leaves line_ unchanged and produces no log entry.
        if (words.isEmpty())
            return;
        // Set before dispatch so errors, and notes arriving during the command, carry this line.
        line_ = number;
        const QString& command = words[0];
        // An undo or redo with extra words falls through to the unknown-command error.
        if (command == "point")
            Point(words);
        else if (command == "line" || command == "arc")
            Segment(words, command == "arc");
        else if (command == "delete-segment")
            DeleteSegment(words);
        else if (command == "delete-point")
            DeletePoint(words);
        else if (command == "undo" && words.size() == 1)
            Undo();
        else if (command == "redo" && words.size() == 1)
            Redo();
        else
            Error(QStringLiteral("unknown command \"%1\"").arg(words.join(' ')));
    }

    // Puts the counts of the lines refused past a cap into the one message that says so.
    void Finish()
    {
        auto say = [&](const Cap& cap, const char* items, const QString& also) {
            // entry is negative when this cap never refused a line.
            if (cap.entry < 0)
                return;
            QString text = QStringLiteral("line %1: too many %2: a drawing holds at most %3 %2; ")
                               .arg(result_.logLines[static_cast<size_t>(cap.entry)])
                               .arg(QLatin1String(items))
                               .arg(limits_.maxItems);
            // chopped(1) drops the plural's last letter, so three refused points read "3 point
            // lines were refused from this one on".
            text += cap.refused == 1 ? QStringLiteral("this line was refused")
                                     : QStringLiteral("%1 %2 lines were refused from this one on")
                                           .arg(cap.refused)
                                           .arg(QLatin1String(items).chopped(1));
            // The first refusal's entry is replaced in place, so the log keeps its order and
            // logLines stays aligned.
            result_.log[cap.entry] = text + also;
        };
        QString naming;
        // Segment lines refused for naming capped points are reported only in the points message.
        if (namingRefused_ == 1)
            naming = QStringLiteral(", and 1 segment line that names a point refused");
        else if (namingRefused_ > 1)
            naming = QStringLiteral(", and %1 segment lines that name points refused").arg(namingRefused_);
        say(points_, "points", naming);
        say(segments_, "segments", QString());
    }

private:
    // Lines refused by one of the caps: said once, at the first (Finish gives the count).
    struct Cap {
        // Index in result_.log of the first refusal's entry.
        qsizetype entry = -1; // of the log
        int refused = 0;
    };

    void Error(const QString& what)
    {
        result_.log.append(QStringLiteral("line %1: %2").arg(line_).arg(what));
        result_.logLines.push_back(line_);
        ++result_.errors;
    }

    void Refuse(Cap& cap, const char* what)
    {
        // The entry index is taken before Error appends, so it is that entry's own index.
        if (cap.entry < 0) {
            cap.entry = result_.log.size();
            Error(QLatin1String(what));
        } else {
            // Later refusals only count as errors; Finish reports them all in the first entry.
            ++result_.errors;
        }
        // refused includes the first refusal.
        ++cap.refused;
    }

    // Whether the text names a point number that the point cap keeps from ever existing, once
    // it has refused a point: such a line is refused with the points, not said on its own.
    bool NamesCappedPoint(const QString& text) const
    {
        int n = 0;
        // Point numbers run from 0 to maxItems - 1, so with maxItems 100000 a line naming 100000
        // or above can never be valid.
        return points_.entry >= 0 && ToInt(text, n) && n >= limits_.maxItems;
    }

    bool Index(const QString& text, int count, const char* what, int& out)
    {
        // A number outside 0 to count - 1 is reported exactly like text that is not a number.
        if (!ToInt(text, out) || out < 0 || out >= count) {
            Error(QStringLiteral("no %1 \"%2\"").arg(QLatin1String(what), text));
            return false;
        }
        return true;
    }

    // key=value options after the fixed arguments.
    bool Options(const QStringList& words, qsizetype from, SegmentOptions& o, bool segment)
    {
        for (qsizetype i = from; i < words.size(); ++i) {
            const qsizetype eq = words[i].indexOf('=');
            const QString key = words[i].left(eq);
            const QString value = eq < 0 ? QString() : words[i].mid(eq + 1);
            // eq > 0 requires a non-empty key; a word without '=' gives eq < 0 and is refused.
            bool ok = eq > 0;
            // With segment false only attr is accepted, which is how point lines refuse segment
            // options.
            if (ok && key == "attr")
                ok = ToInt(value, o.attribute);
            else if (ok && segment && key == "kind")
                ok = ToInt(value, o.kind) && (o.kind == 0 || o.kind == 1);
            else if (ok && segment && key == "div")
                ok = ToInt(value, o.divisions) && o.divisions >= 1 && o.divisions <= limits_.maxDivisions;
            else if (ok && segment && key == "ratio")
                ok = ToDouble(value, o.ratio) && o.ratio > -1.0 && o.ratio < 1.0;
            else if (ok && segment && key == "region")
                ok = ToInt(value, o.region);
            else
                ok = false;
            // The first bad option stops the line; options already parsed into o are discarded
            // with it.
            if (!ok) {
                Error(QStringLiteral("bad option \"%1\"").arg(words[i]));
                return false;
            }
        }
        return true;
    }

    void Push()
    {
        // A snapshot is taken only when the editor keeps undo and either the caller wants it or a
        // later undo line may reach it.
        if (mesh_.undoDepth >= 1 && (limits_.keepUndo || undoFollows))
            mesh_.PushFU();
    }

    void Point(const QStringList& words)
    {
        double x, y;
        SegmentOptions o;
        if (words.size() < 3 || !ToDouble(words[1], x) || !ToDouble(words[2], y)) {
            Error(QStringLiteral("usage: point X Y [attr=N]"));
            return;
        }
        // Checks run in a fixed order: syntax, options, cap, then the editor's own checks, so a
        // capped line never shows editor messages.
        if (!Options(words, 3, o, false))
            return;
        if (static_cast<int>(mesh_.points.size()) >= limits_.maxItems) {
            Refuse(points_, "too many points");
            return;
        }
        // This refusal and the next show the editor's message and are not counted in errors.
        if (mesh_.existingPt(x, y, -1)) {
            UiServices::Instance().ShowMessage(QStringLiteral("There is a POINT at the coordinates."));
            return;
        }
        if (mesh_.isOnline(x, y)) {
            UiServices::Instance().ShowMessage(QStringLiteral("The Point is on the Segment."));
            return;
        }
        // The snapshot is taken only after every check passes, so a refused line leaves the undo
        // history unchanged.
        Push();
        RPoint p;
        p.x = x;
        p.y = y;
        p.attribute = o.attribute;
        // Each new point gets a fresh group number from the editor's counter.
        p.group = mesh_.groupCount++;
        p.sourceLine = line_;
        mesh_.points.push_back(std::move(p));
        // Added after the push_back so the grid sees the new point's index.
        grid_.addPoint(static_cast<int>(mesh_.points.size()) - 1);
    }

    void Segment(const QStringList& words, bool arc)
    {
        // Arc lines carry the radius as a fourth fixed word, so options start one word later.
        const qsizetype fixed = arc ? 4 : 3;
        int p1, p2;
        double radius = 0.0;
        SegmentOptions o;
        if (words.size() < fixed) {
            Error(arc ? QStringLiteral("usage: arc P1 P2 RADIUS [options]")
                      : QStringLiteral("usage: line P1 P2 [options]"));
            return;
        }
        // Tested before Index so these lines count under the point cap instead of each logging "no
        // point".
        if (NamesCappedPoint(words[1]) || NamesCappedPoint(words[2])) {
            ++namingRefused_;
            ++result_.errors;
            return;
        }
        const int count = static_cast<int>(mesh_.points.size());
        if (!Index(words[1], count, "point", p1) || !Index(words[2], count, "point", p2))
            return;
        // A radius of 0 is what marks a segment as a line, so an arc must not have it.
        if (arc && (!ToDouble(words[3], radius) || radius == 0.0)) {
            Error(QStringLiteral("bad radius \"%1\"").arg(words[3]));
            return;
        }
        if (!Options(words, fixed, o, true))
            return;
        if (p1 == p2) {
            Error(QStringLiteral("a segment needs two different points"));
            return;
        }
        if (static_cast<int>(mesh_.segments.size()) >= limits_.maxItems) {
            Refuse(segments_, "too many segments");
            return;
        }
        {
            const RPoint& a = mesh_.points[static_cast<size_t>(p1)];
            const RPoint& b = mesh_.points[static_cast<size_t>(p2)];
            // Turning about a centre that far away loses every digit of the arc's points.
            if (std::fabs(radius) > 1e6 * std::hypot(b.x - a.x, b.y - a.y)) {
                Error(QStringLiteral("radius %1 too large for its chord").arg(words[3]));
                return;
            }
        }
        RSegment s;
        s.radius = radius;
        s.start = p1;
        s.end = p2;
        s.kind = o.kind;
        s.divisions = o.divisions;
        s.ratio = o.ratio;
        s.attribute = o.attribute;
        s.sourceLine = line_;
        const RPoint& a = mesh_.points[static_cast<size_t>(p1)];
        const RPoint& b = mesh_.points[static_cast<size_t>(p2)];
        // The handle is filled in before RepeatsSegment and the editor's checks see s.
        RMeshEditor::segmentHandle(a.x, a.y, b.x, b.y, radius, s.handleX, s.handleY);
        if (RepeatsSegment(mesh_, s)) {
            Error(QStringLiteral("the points are already joined along that line"));
            return;
        }
        // A refusal by the editor's check is not counted in errors.
        if (!mesh_.SegmentTotalCheck(&s, -1))
            return;
        Push();
        // The new segment's number is its index once appended; both end points list it before the
        // grid and NewConnection see it.
        const int number = static_cast<int>(mesh_.segments.size());
        mesh_.segments.push_back(std::move(s));
        mesh_.points[static_cast<size_t>(p1)].segments.push_back(number);
        mesh_.points[static_cast<size_t>(p2)].segments.push_back(number);
        grid_.addSegment(number);
        mesh_.NewConnection(p1, p2, o.region);
    }

    void DeleteSegment(const QStringList& words)
    {
        int s;
        if (words.size() != 2) {
            Error(QStringLiteral("usage: delete-segment S"));
            return;
        }
        if (!Index(words[1], static_cast<int>(mesh_.segments.size()), "segment", s))
            return;
        Push();
        // Deletion can move the last segment into the freed number, so the grid is rebuilt from
        // scratch and not patched.
        mesh_.deleteSegment(s);
        grid_.rebuild();
    }

    void DeletePoint(const QStringList& words)
    {
        int p;
        if (words.size() != 2) {
            Error(QStringLiteral("usage: delete-point P"));
            return;
        }
        if (!Index(words[1], static_cast<int>(mesh_.points.size()), "point", p))
            return;
        // Only a point with no segments may be deleted, so no segment is left naming it.
        if (!mesh_.points[static_cast<size_t>(p)].segments.empty()) {
            Error(QStringLiteral("point %1 still has segments").arg(p));
            return;
        }
        Push();
        mesh_.deletePoint(p);
        grid_.rebuild();
    }

    void Undo()
    {
        if (!mesh_.canUndo())
            Error(QStringLiteral("nothing to undo"));
        else
            mesh_.UndoFU();
        // Rebuilt even when nothing happened, since an undo or redo replaces the tables as a
        // whole.
        grid_.rebuild();
    }

    void Redo()
    {
        if (!mesh_.canRedo())
            Error(QStringLiteral("nothing to redo"));
        else
            mesh_.RedoFU();
        grid_.rebuild();
    }

    RMeshEditor& mesh_;
    const TMeshScriptLimits& limits_;
    TMeshScriptResult& result_;
    RMeshGrid grid_;
    RMeshGrid* previousGrid_;
    int line_ = 0;
    Cap points_;
    Cap segments_;
    int namingRefused_ = 0; // segment lines naming a point number at or past the point cap
};

QString List(const std::vector<int>& v)
{
    // An empty list gives an empty string.
    QStringList parts;
    for (const int i : v)
        parts.append(QString::number(i));
    return parts.join(' ');
}

} // namespace

bool RepeatsSegment(const RMeshEditor& mesh, const RSegment& s)
{
    // s need not be in the mesh yet; Segment calls this before appending it. Its pieces are
    // computed once for all candidates.
    const auto pieces = mesh.segmentPieces(s);
    // A segment joining the same two points is in the start point's list.
    for (const int number : mesh.points[static_cast<size_t>(s.start)].segments) {
        const RSegment& other = mesh.segments[static_cast<size_t>(number)];
        // A match may run either way between the two points.
        const bool same = other.start == s.start && other.end == s.end;
        if (!same && !(other.start == s.end && other.end == s.start))
            continue;
        // Every division point of each on the other: the two run along one line.
        bool along = true;
        // Each direction is tested, so a straight line and an arc over the same chord with
        // interior division points off the line are not taken as a repeat.
        for (const auto& [x, y] : pieces)
            along = along && mesh.isOnSegment(&other, x, y);
        for (const auto& [x, y] : mesh.segmentPieces(other))
            along = along && mesh.isOnSegment(&s, x, y);
        if (along)
            return true;
    }
    return false;
}

QString MeshScriptFormat()
{
    return QStringLiteral("One command a line; '#' starts a comment; numbers use '.' as decimal point:\n"
                          "  point X Y [attr=N]\n"
                          "  line P1 P2 [kind=K] [div=N] [ratio=R] [attr=N] [region=N]\n"
                          "  arc P1 P2 RADIUS [kind=K] [div=N] [ratio=R] [attr=N] [region=N]\n"
                          "  delete-segment S\n"
                          "  delete-point P\n"
                          "  undo\n"
                          "  redo\n"
                          "Points and segments are numbered from 0 in the order they are added; deleting one moves\n"
                          "the last of its table into its number. RADIUS: the arc's radius, positive to put its\n"
                          "centre on the right of P1->P2 (the arc bulges to the left), negative for the other side;\n"
                          "the arc is the shorter one. kind 1 boundary, 0 inner line (default 1); div the number of\n"
                          "divisions (default 1); ratio the grading, above -1 and below 1 (default 0); attr the\n"
                          "attribute of the point or segment; region the attribute of an outline the segment\n"
                          "closes (default 0). Every change is checked like an edit in the editor; a refused\n"
                          "one prints the editor's message and is skipped.");
}

TMeshScriptResult RunMeshScript(RMeshEditor& mesh, const QString& script, const TMeshScriptLimits& limits)
{
    TMeshScriptResult result;
    Runner runner(mesh, limits, result);
    LogUiServices ui(result, runner.line());
    // Lines are numbered from 1 by their position here, blank ones included.
    QStringList lines = script.split('\n');
    qsizetype lastUndo = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Tabs become spaces and carriage returns go in place, so Line splits the cleaned text.
        lines[i].replace('\t', ' ').remove('\r');
        const qsizetype hash = lines[i].indexOf('#');
        // value(0) gives an empty string for a blank line; an undo line with extra words still
        // counts here, even though Line will reject it.
        if (lines[i].left(hash < 0 ? lines[i].size() : hash).split(' ', Qt::SkipEmptyParts).value(0) == "undo")
            lastUndo = i;
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Only lines before the last undo line can have their snapshot asked for by the script.
        runner.undoFollows = i < lastUndo;
        runner.Line(static_cast<int>(i) + 1, lines[i]);
    }
    runner.Finish();
    return result;
}

double MeshedOutlineArea(const RMeshEditor& mesh, const std::vector<int>& list)
{
    // Fewer than two segments enclose no area, so 0 is returned.
    if (list.size() < 2)
        return 0.0;
    // The way the editor traced it, from the first segment's start, where the list can be walked
    // so (two segments joining the same two points can be walked from either end).
    int v = mesh.segments[static_cast<size_t>(list[0])].start;
    // Tries walking the list from the first segment's start; each segment must touch the current
    // end, and s.start + s.end - v steps to its other end (start 3, end 7, v 3 gives 7).
    for (const int number : list) {
        const RSegment& s = mesh.segments[static_cast<size_t>(number)];
        if (s.start != v && s.end != v) {
            v = -1;
            break;
        }
        v = s.start + s.end - v;
    }
    // If that walk broke off, the editor's outlineStart picks the point to start from.
    v = v < 0 ? mesh.outlineStart(list) : mesh.segments[static_cast<size_t>(list[0])].start;
    const RPoint& first = mesh.points[static_cast<size_t>(v)];
    double qx = first.x, qy = first.y, area = 0.0;
    // Sums (x - qx)(qy + y) / 2 over each step; for example, the unit square walked
    // counter-clockwise from (0, 0) gives -1.
    auto step = [&](double x, double y) {
        area += (x - qx) * (qy + y) / 2.0;
        qx = x;
        qy = y;
    };
    for (const int number : list) {
        const RSegment& s = mesh.segments[static_cast<size_t>(number)];
        const bool forward = v == s.start;
        // A line's divisions lie on its chord; an arc's are the mesh's nodes along it.
        if (s.radius != 0.0)
            for (int k = 1; k < s.divisions; ++k) {
                double x, y;
                // Walking a segment backwards takes its division points in reverse, so the steps
                // follow the walk.
                ROutlineMesher::DivisionPoint(mesh, s, forward ? k : s.divisions - k, x, y);
                step(x, y);
            }
        // Lines add only their end point, since their interior division points lie on the chord
        // and add no area.
        v = s.start + s.end - v;
        step(mesh.points[static_cast<size_t>(v)].x, mesh.points[static_cast<size_t>(v)].y);
    }
    return area;
}

QStringList DescribeMesh(const RMeshEditor& mesh)
{
    QStringList out;
    out.append(QStringLiteral("points %1").arg(mesh.points.size()));
    for (size_t i = 0; i < mesh.points.size(); ++i) {
        const RPoint& p = mesh.points[i];
        out.append(QStringLiteral("point %1: %2 %3 group %4").arg(i).arg(Number(p.x), Number(p.y)).arg(p.group));
    }
    out.append(QStringLiteral("segments %1").arg(mesh.segments.size()));
    for (size_t i = 0; i < mesh.segments.size(); ++i) {
        const RSegment& s = mesh.segments[i];
        out.append(QStringLiteral("segment %1: %2 -> %3 radius %4 kind %5 div %6 ratio %7")
                       .arg(i)
                       .arg(s.start)
                       .arg(s.end)
                       .arg(Number(s.radius))
                       .arg(s.kind)
                       .arg(s.divisions)
                       .arg(Number(s.ratio)));
    }
    out.append(QStringLiteral("outlines %1").arg(mesh.outlines.size()));
    for (size_t i = 0; i < mesh.outlines.size(); ++i) {
        const ROutline& o = mesh.outlines[i];
        out.append(QStringLiteral("outline %1: segments %2 area %3 handle %4 %5 attribute %6")
                       .arg(i)
                       .arg(List(o.segments))
                       .arg(Number(MeshedOutlineArea(mesh, o.segments)), Number(o.handleX), Number(o.handleY))
                       .arg(o.attribute));
    }
    out.append(QStringLiteral("paths %1").arg(mesh.paths.size()));
    for (size_t i = 0; i < mesh.paths.size(); ++i)
        out.append(QStringLiteral("path %1: segments %2").arg(i).arg(List(mesh.paths[i].segments)));
    // A sorted map, so groups are listed by group number and counted once each.
    std::map<int, std::vector<int>> groups;
    for (size_t i = 0; i < mesh.points.size(); ++i)
        groups[mesh.points[i].group].push_back(static_cast<int>(i));
    out.append(QStringLiteral("groups %1").arg(groups.size()));
    for (const auto& [group, members] : groups)
        out.append(QStringLiteral("group %1: points %2").arg(group).arg(List(members)));
    return out;
}

} // namespace korva
