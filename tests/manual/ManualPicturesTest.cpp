// The pictures of the PDF manual: each stands inside the text column, keeps its proportions, is
// stored without loss, and its pixels are those of its picture file.
#include "manual/ManualSource.h"

#include "platform/Paths.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <vector>

using namespace korva;

namespace {

// A4 in points as the manual's pages have it, with margins of 20 mm and a footer of 10 mm.
constexpr double kPageWidth = 595;
constexpr double kPageHeight = 842;
constexpr double kMargin = 20 * 72 / 25.4;
constexpr double kFooter = 10 * 72 / 25.4;
const QRectF kTextColumn(kMargin, kMargin + kFooter, kPageWidth - 2 * kMargin, kPageHeight - 2 * kMargin - kFooter);

// The objects of a PDF file, read as far as the manual's checks need: dictionaries, streams and
// the pages in order.
class PdfReader {
public:
    explicit PdfReader(const QByteArray& bytes)
        : bytes_(bytes)
    {
        // The last definition of a number wins, as in an updated file.
        static const QRegularExpression head(QStringLiteral("(?:^|[\\r\\n])(\\d+) 0 obj\\b"));
        for (auto it = head.globalMatch(QString::fromLatin1(bytes_)); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            starts_[m.captured(1).toInt()] = m.capturedEnd();
        }
    }

    // The object's text up to its stream or its end.
    QByteArray Dictionary(int object) const
    {
        const auto at = starts_.find(object);
        if (at == starts_.end())
            return {};
        const qsizetype end = bytes_.indexOf("endobj", at->second);
        const qsizetype stream = bytes_.indexOf("stream", at->second);
        const qsizetype stop = stream >= 0 && (end < 0 || stream < end) ? stream : end;
        return stop < 0 ? QByteArray() : bytes_.mid(at->second, stop - at->second);
    }

    // The object a dictionary's key refers to ("/Key N 0 R"), -1 when it refers to none.
    static int Reference(const QByteArray& dictionary, const char* key)
    {
        const QRegularExpressionMatch m
            = QRegularExpression(QLatin1String(key) + QStringLiteral("\\s+(\\d+)\\s+0\\s+R"))
                  .match(QString::fromLatin1(dictionary));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    // A whole number a dictionary's key holds, directly or in the object it refers to; -1 when
    // there is none.
    int Number(const QByteArray& dictionary, const char* key) const
    {
        const int object = Reference(dictionary, key);
        const QString text = object >= 0 ? QString::fromLatin1(Dictionary(object)) : QString::fromLatin1(dictionary);
        const QRegularExpression direct(object >= 0 ? QStringLiteral("^\\s*(\\d+)")
                                                    : QLatin1String(key) + QStringLiteral("\\s+(\\d+)(?!\\s+0\\s+R)"));
        const QRegularExpressionMatch m = direct.match(text);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    // The stream's bytes, inflated when they are Flate-compressed; empty when they cannot be.
    QByteArray Stream(int object) const
    {
        const QByteArray dictionary = Dictionary(object);
        const auto at = starts_.find(object);
        if (at == starts_.end() || dictionary.isEmpty())
            return {};
        qsizetype data = at->second + dictionary.size() + 6; // after "stream"
        if (bytes_.mid(data, 2) == "\r\n")
            data += 2;
        else if (bytes_.mid(data, 1) == "\n")
            data += 1;
        const int length = Number(dictionary, "/Length");
        if (length < 0 || data + length > bytes_.size())
            return {};
        const QByteArray raw = bytes_.mid(data, length);
        if (!dictionary.contains("/Filter"))
            return raw;
        if (!dictionary.contains("/FlateDecode") || dictionary.contains("/DecodeParms"))
            return {};
        // qUncompress wants the expected size first; it grows its buffer as it needs.
        QByteArray prefixed(4, '\0');
        prefixed[0] = char((length >> 24) & 0xff);
        prefixed[1] = char((length >> 16) & 0xff);
        prefixed[2] = char((length >> 8) & 0xff);
        prefixed[3] = char(length & 0xff);
        return qUncompress(prefixed + raw);
    }

    // The page objects in page order.
    std::vector<int> Pages() const
    {
        static const QRegularExpression root(QStringLiteral("/Root\\s+(\\d+)\\s+0\\s+R"));
        int catalog = -1;
        for (auto it = root.globalMatch(QString::fromLatin1(bytes_)); it.hasNext();)
            catalog = it.next().captured(1).toInt();
        const QByteArray pages = Dictionary(Reference(Dictionary(catalog), "/Pages"));
        const QRegularExpressionMatch kids
            = QRegularExpression(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]")).match(QString::fromLatin1(pages));
        std::vector<int> list;
        for (auto it = QRegularExpression(QStringLiteral("(\\d+)\\s+0\\s+R")).globalMatch(kids.captured(1));
             it.hasNext();)
            list.push_back(it.next().captured(1).toInt());
        return list;
    }

    // Every object that is an image.
    std::vector<int> Images() const
    {
        std::vector<int> images;
        for (const auto& [object, start] : starts_) {
            if (Dictionary(object).contains("/Subtype /Image"))
                images.push_back(object);
        }
        return images;
    }

private:
    QByteArray bytes_;
    std::map<int, qsizetype> starts_; // where each object's body begins
};

// What a content stream draws with "Do": the name and the box it fills, in points from the
// page's lower left corner (an image fills the unit square of the matrix in force).
struct DrawnObject {
    QByteArray name;
    QRectF box;
};

std::vector<DrawnObject> DrawnObjects(const QByteArray& content)
{
    std::vector<DrawnObject> drawn;
    QTransform matrix;
    std::vector<QTransform> saved;
    QList<QByteArray> operands;
    auto isDelimiter = [](char c) { return QByteArray("()<>[]{}/%").contains(c) || QChar::isSpace(uchar(c)); };
    for (qsizetype i = 0; i < content.size();) {
        const char c = content[i];
        if (QChar::isSpace(uchar(c)) || c == '[' || c == ']' || c == '{' || c == '}') {
            ++i;
        } else if (c == '%') {
            while (i < content.size() && content[i] != '\n' && content[i] != '\r')
                ++i;
        } else if (c == '(') {
            // A string: nested brackets, and a backslash takes the next character as it is.
            int depth = 0;
            for (; i < content.size(); ++i) {
                if (content[i] == '\\')
                    ++i;
                else if (content[i] == '(')
                    ++depth;
                else if (content[i] == ')' && --depth == 0)
                    break;
            }
            ++i;
            operands.append("()");
        } else if (c == '<' || c == '>') {
            if (c == '<' && content.mid(i, 2) != "<<") {
                i = content.indexOf('>', i);
                if (i < 0)
                    break;
                operands.append("<>");
            }
            ++i;
        } else {
            const qsizetype start = i++;
            while (i < content.size() && !isDelimiter(content[i]))
                ++i;
            const QByteArray token = content.mid(start, i - start);
            const bool isOperand = c == '/' || c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')
                || token == "true" || token == "false" || token == "null";
            if (isOperand) {
                operands.append(token);
                continue;
            }
            if (token == "q") {
                saved.push_back(matrix);
            } else if (token == "Q" && !saved.empty()) {
                matrix = saved.back();
                saved.pop_back();
            } else if (token == "cm" && operands.size() >= 6) {
                double m[6];
                for (int k = 0; k < 6; ++k)
                    m[k] = operands[operands.size() - 6 + k].toDouble();
                matrix = QTransform(m[0], m[1], m[2], m[3], m[4], m[5]) * matrix;
            } else if (token == "Do" && !operands.isEmpty()) {
                drawn.push_back({operands.last().mid(1), matrix.mapRect(QRectF(0, 0, 1, 1))});
            }
            operands.clear();
        }
    }
    return drawn;
}

// An image object's pixels as an image; a null image when they cannot be read.
QImage ImagePixels(const PdfReader& pdf, int object)
{
    const QByteArray dictionary = pdf.Dictionary(object);
    const int width = pdf.Number(dictionary, "/Width");
    const int height = pdf.Number(dictionary, "/Height");
    const bool grey = dictionary.contains("/DeviceGray");
    if (width <= 0 || height <= 0 || pdf.Number(dictionary, "/BitsPerComponent") != 8
        || (!grey && !dictionary.contains("/DeviceRGB")))
        return {};
    const int channels = grey ? 1 : 3;
    const QByteArray data = pdf.Stream(object);
    QByteArray alpha;
    const int mask = PdfReader::Reference(dictionary, "/SMask");
    if (mask >= 0)
        alpha = pdf.Stream(mask);
    if (data.size() != qsizetype(width) * height * channels || (mask >= 0 && alpha.size() != qsizetype(width) * height))
        return {};
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const qsizetype at = (qsizetype(y) * width + x) * channels;
            const int r = uchar(data[at]);
            const int g = grey ? r : uchar(data[at + 1]);
            const int b = grey ? r : uchar(data[at + 2]);
            line[x] = qRgba(r, g, b, mask >= 0 ? uchar(alpha[qsizetype(y) * width + x]) : 255);
        }
    }
    return image;
}

struct PlacedPicture {
    int page = 0; // from 1
    int object = 0;
    QRectF box; // in points
    QImage pixels;
};

std::vector<PlacedPicture> PlacedPictures(const PdfReader& pdf)
{
    std::vector<PlacedPicture> placed;
    const std::vector<int> pages = pdf.Pages();
    for (size_t p = 0; p < pages.size(); ++p) {
        const QByteArray page = pdf.Dictionary(pages[p]);
        const int resources = PdfReader::Reference(page, "/Resources");
        const QString names = QString::fromLatin1(resources >= 0 ? pdf.Dictionary(resources) : page);
        for (const DrawnObject& drawn : DrawnObjects(pdf.Stream(PdfReader::Reference(page, "/Contents")))) {
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("/")
                + QRegularExpression::escape(QString::fromLatin1(drawn.name)) + QStringLiteral("\\s+(\\d+)\\s+0\\s+R"))
                                                  .match(names);
            if (!m.hasMatch() || !pdf.Dictionary(m.captured(1).toInt()).contains("/Subtype /Image"))
                continue;
            const int object = m.captured(1).toInt();
            placed.push_back({static_cast<int>(p) + 1, object, drawn.box, ImagePixels(pdf, object)});
        }
    }
    return placed;
}

bool SamePixels(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    if (x.size() != y.size() || x.isNull())
        return false;
    for (int row = 0; row < x.height(); ++row) {
        if (std::memcmp(x.constScanLine(row), y.constScanLine(row), size_t(x.width()) * 4) != 0)
            return false;
    }
    return true;
}

// Checks every picture placed in the PDF against the picture files: stored without loss, the
// pixels of one of the files, inside the text column, with the file's proportions. Returns the
// files that were placed.
std::set<QString> CheckPlacedPictures(const QString& pdfPath, const QStringList& files)
{
    QFile file(pdfPath);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << pdfPath.toStdString();
    const PdfReader pdf(file.readAll());
    for (const int image : pdf.Images()) {
        const QByteArray dictionary = pdf.Dictionary(image);
        EXPECT_FALSE(dictionary.contains("/DCTDecode") || dictionary.contains("/JPXDecode"))
            << "image object " << image << " is stored lossy";
    }
    std::map<QString, QImage> pictures;
    for (const QString& path : files)
        pictures[path] = QImage(path);
    std::set<QString> found;
    for (const PlacedPicture& p : PlacedPictures(pdf)) {
        SCOPED_TRACE(QStringLiteral("page %1, image object %2").arg(p.page).arg(p.object).toStdString());
        EXPECT_FALSE(p.pixels.isNull()) << "pixels that cannot be read";
        if (p.pixels.isNull())
            continue;
        QString match;
        for (const auto& [path, image] : pictures) {
            if (match.isEmpty() && SamePixels(image, p.pixels))
                match = path;
        }
        EXPECT_FALSE(match.isEmpty()) << "pixels that are no picture file's";
        found.insert(match);
        const QRectF inside = kTextColumn.adjusted(-0.5, -0.5, 0.5, 0.5);
        EXPECT_TRUE(inside.contains(p.box))
            << "placed at " << p.box.left() << ", " << p.box.top() << " to " << p.box.right() << ", " << p.box.bottom()
            << " pt, past the text column " << kTextColumn.left() << " to " << kTextColumn.right() << " pt";
        // Its proportions, within the whole pixel its layout rounds a side to.
        const double ratio = double(p.pixels.width()) / p.pixels.height();
        EXPECT_TRUE(std::fabs(p.box.width() - p.box.height() * ratio) <= 1
            || std::fabs(p.box.height() - p.box.width() / ratio) <= 1)
            << p.box.width() << " x " << p.box.height() << " pt for " << p.pixels.width() << " x " << p.pixels.height()
            << " pixels";
    }
    return found;
}

// The pictures the chapters show, as files.
QStringList ManualPictures()
{
    QStringList files;
    static const QRegularExpression picture(QStringLiteral("!\\[[^\\]]*\\]\\(([^)\\s]+)\\)"));
    for (const QString& chapter : ManualChapters()) {
        QFile file(chapter);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (auto it = picture.globalMatch(QString::fromUtf8(file.readAll())); it.hasNext();) {
            const QString path = QFileInfo(chapter).absoluteDir().filePath(it.next().captured(1));
            if (!files.contains(path))
                files.append(path);
        }
    }
    return files;
}

TEST(ManualPdf, PicturesFitTheTextColumnAndAreStoredWithoutLoss)
{
    const QStringList files = ManualPictures();
    ASSERT_GE(files.size(), 5);
    const std::set<QString> placed = CheckPlacedPictures(ProgramFolder() + "Korva_Manual.PDF", files);
    for (const QString& file : files)
        EXPECT_TRUE(placed.count(file)) << "not in the PDF: " << file.toStdString();
}

// Pictures wider or taller than the text column are made smaller to fit it, keeping their
// proportions, each on one page; a small one keeps its size of 96 pixels to the inch.
TEST(ManualPdf, PicturesOfAnySizeAreFittedToTheTextColumn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Picture {
        const char* name;
        int width, height;
        double shownWidth; // in points; 0: as wide as the text column
    };
    const Picture pictures[] = {
        {"wide.png", 1500, 400, 0},
        {"tall.png", 300, 2400, -1},
        {"small.png", 120, 80, 120 * 0.75},
        {"thin.png", 2000, 31, 0},
    };
    QString chapter = QStringLiteral("# Pictures\n\n");
    QStringList files;
    for (const Picture& p : pictures) {
        QImage image(p.width, p.height, QImage::Format_RGB32);
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x)
                image.setPixel(x, y, qRgb(x % 251, y % 241, (x * 7 + y * 3) % 256));
        }
        const QString path = dir.filePath(QString::fromLatin1(p.name));
        ASSERT_TRUE(image.save(path));
        files.append(path);
        chapter
            += QStringLiteral("Before the picture %1.\n\n![%1](%1)\n\nAfter it.\n\n").arg(QString::fromLatin1(p.name));
    }
    const QString markdown = dir.filePath("01-pictures.md");
    QFile file(markdown);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(chapter.toUtf8());
    file.close();
    const QString pdfPath = dir.filePath("pictures.pdf");
    QString errors;
    ASSERT_EQ(RunManualTool(pdfPath, {markdown}, errors), 0) << errors.toStdString();
    EXPECT_EQ(CheckPlacedPictures(pdfPath, files), std::set<QString>(files.begin(), files.end()));

    QFile built(pdfPath);
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    const PdfReader pdf(built.readAll());
    const std::vector<PlacedPicture> placed = PlacedPictures(pdf);
    ASSERT_EQ(placed.size(), std::size(pictures));
    for (size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(pictures[i].name);
        const double width = placed[i].box.width();
        // The page's paint area is a whole number of dots, a little narrower than the margins
        // leave.
        if (pictures[i].shownWidth == 0)
            EXPECT_GT(width, kTextColumn.width() - 2.5);
        else if (pictures[i].shownWidth > 0)
            EXPECT_NEAR(width, pictures[i].shownWidth, 0.5);
        else
            EXPECT_GT(placed[i].box.height(), kTextColumn.height() * 0.85);
    }
}

// A picture that cannot be read is no PDF.
TEST(ManualPdf, AMissingPictureIsAnError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString markdown = dir.filePath("01-missing.md");
    QFile file(markdown);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# Missing\n\n![gone](images/gone.png)\n");
    file.close();
    QString errors;
    EXPECT_EQ(RunManualTool(dir.filePath("missing.pdf"), {markdown}, errors), 1);
    EXPECT_TRUE(errors.contains("images/gone.png")) << errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing.pdf")));
}

} // namespace
