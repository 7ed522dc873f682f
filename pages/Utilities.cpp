/*
 * Helpers used across the page library: a compiled-in version number, sorts that reorder an index
 * array by the keys it points at instead of moving the keys, a scanner that splits script text
 * into tokens with numeric kind codes, a rounding helper and the gradient of a plane. getToken
 * hands numeric literals to getNumber, which calls itself for the fraction and exponent parts.
 */
#include "pages/Utilities.h"

#include <cmath>

namespace korva {

int VersionInfo(const QString& /*file*/) { return KORVA_VERSION_NUMBER; }

namespace {

// Heap sort of the index array; greater(a, b) says whether the key at index a comes after
// the key at index b.
template <class Greater> void HeapSortIndex(DynamicArray<int>& index, Greater greater)
{
    const int n = index.Length();
    if (n < 2)
        return;
    // Heap sort with 1-based heap positions mapped onto index[i - 1]. While l > 1 the loop builds
    // a max-heap (l starts at n / 2 + 1, so the first step sifts node n / 2); after that each pass
    // moves the heap's top to slot ir and shrinks the heap, so the greatest keys collect at the
    // end.
    int l = n / 2 + 1;
    int ir = n;
    for (;;) {
        int r;
        if (l > 1) {
            --l;
            r = index[l - 1];
        } else {
            r = index[ir - 1];
            index[ir - 1] = index[0];
            if (--ir == 1) {
                index[0] = r;
                return;
            }
        }
        // Sift r down: the greater child moves up while it beats r, then r drops into the hole.
        int i = l;
        int j = 2 * l;
        while (j <= ir) {
            if (j < ir && greater(index[j], index[j - 1]))
                ++j;
            if (greater(index[j - 1], r)) {
                index[i - 1] = index[j - 1];
                i = j;
                j *= 2;
            } else {
                break;
            }
        }
        index[i - 1] = r;
    }
}

// ASCII digits only, while identifiers accept any Unicode letter through isLetter.
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

} // namespace

void hsort(DynamicArray<int> index, const double* keys, double sign)
{
    // A negative sign reverses the order; sign 0 makes every key compare equal.
    HeapSortIndex(index, [&](int a, int b) { return keys[a] * sign > keys[b] * sign; });
}

void hsort(DynamicArray<int> index, const QString* keys, double sign)
{
    // Unlike the double version, sign 0 sorts descending here.
    const int direction = sign > 0 ? 1 : -1;
    HeapSortIndex(
        index, [&](int a, int b) { return QString::compare(keys[a], keys[b], Qt::CaseInsensitive) * direction > 0; });
}

void bsort(DynamicArray<int> index, const double* keys, double sign)
{
    // Exchange sort in quadratic time, giving the same order as hsort on double keys.
    const int n = index.Length();
    for (int i = 0; i < n - 1; ++i)
        for (int j = i + 1; j < n; ++j)
            if (keys[index[i]] * sign > keys[index[j]] * sign)
                std::swap(index[i], index[j]);
}

// Returns the position after the literal and sets kind to 1003 when a fraction or exponent was
// read, else 1002. Example: "12.5e-3" reads 12, recurses at 5 with afterPoint set, sees e and -,
// recurses at 3 in exponent mode, and returns 7 with kind 1003.
int getNumber(const QString& text, int position, int* kind, int afterPoint, int inExponent)
{
    const int length = static_cast<int>(text.size());
    int q = position;
    while (q < length && IsDigit(text[q]))
        ++q;
    int end = q;
    bool continued = false;
    if (q < length) {
        const QChar c = text[q];
        if (c == QLatin1Char('.')) {
            // A second point, a point in an exponent or a point ending the text is consumed and
            // closes the literal: "12." at the end gives kind 1002, and "1.2.3" yields "1.2.".
            if (afterPoint || inExponent || q == length - 1) {
                end = q + 1;
            } else {
                end = getNumber(text, q + 1, kind, 1, inExponent);
                continued = true;
            }
        } else if (c == QLatin1Char('E') || c == QLatin1Char('e') || c == QLatin1Char('D') || c == QLatin1Char('d')) {
            if (!inExponent && q < length - 1) {
                const QChar next = text[q + 1];
                if (IsDigit(next) || next == QLatin1Char('+') || next == QLatin1Char('-')) {
                    // Skips the sign; an E or D whose sign ends the text consumes only the letter.
                    const int start = IsDigit(next) ? q + 1 : q + 2;
                    if (start < length) {
                        end = getNumber(text, start, kind, 1, 1);
                        continued = true;
                    } else {
                        end = q + 1;
                    }
                }
            }
        }
    }
    if (continued)
        *kind = 1003;
    else
        *kind = afterPoint ? 1003 : 1002;
    return end;
}

int getToken(const QString& text, int position, QString& token, int* kind)
{
    token.clear();
    *kind = 1000;
    const int length = static_cast<int>(text.size());
    if (position < 0 || position >= length)
        return -1;
    const QChar c = text[position];
    const QChar n = position + 1 < length ? text[position + 1] : QChar();
    int end = position + 1;
    if (c.isLetter()) {
        while (end < length && (text[end].isLetter() || IsDigit(text[end]) || text[end] == QLatin1Char('_')))
            ++end;
        *kind = 1001;
    } else if (IsDigit(c)) {
        end = getNumber(text, position, kind, 0, 0);
    } else {
        // Two-character operators are ** (1025), <= and =< (1031), <> and >< (1032), >= and =>
        // (1029). Any other character, and a point without a digit after it, is a one-character
        // token of kind 1000.
        switch (c.unicode()) {
        case '+':
            *kind = 1021;
            break;
        case '-':
            *kind = 1022;
            break;
        case '/':
            *kind = 1024;
            break;
        case '^':
            *kind = 1026;
            break;
        case '~':
            *kind = 1033;
            break;
        case '*':
            *kind = n == QLatin1Char('*') ? 1025 : 1023;
            end += n == QLatin1Char('*');
            break;
        case '<':
            if (n == QLatin1Char('=') || n == QLatin1Char('>')) {
                *kind = n == QLatin1Char('=') ? 1031 : 1032;
                ++end;
            } else {
                *kind = 1030;
            }
            break;
        case '=':
            if (n == QLatin1Char('>') || n == QLatin1Char('<')) {
                *kind = n == QLatin1Char('>') ? 1029 : 1031;
                ++end;
            } else {
                *kind = 1027;
            }
            break;
        case '>':
            if (n == QLatin1Char('=') || n == QLatin1Char('<')) {
                *kind = n == QLatin1Char('=') ? 1029 : 1032;
                ++end;
            } else {
                *kind = 1028;
            }
            break;
        case '.':
            if (IsDigit(n))
                end = getNumber(text, position, kind, 0, 0);
            break;
        default:
            break;
        }
    }
    token = text.mid(position, end - position);
    return end;
}

double round45(double value, int digits)
{
    const double magnitude = std::fabs(value);
    // Magnitudes below 10^(1 - digits) give 0, which also keeps zero away from log10; otherwise
    // the magnitude is scaled by 10^(digits - 1 + e), rounded half up, scaled back and signed
    // again.
    if (std::pow(10.0, 1 - digits) > magnitude)
        return 0.0;
    const double e = std::floor(std::log10(magnitude));
    const double s = std::pow(10.0, (digits - 1) + e);
    const double rounded = std::floor(magnitude * s + 0.5) / s;
    return value <= 0 ? -rounded : rounded;
}

void gradient(const double* x, const double* y, const double* f, double& gx, double& gy)
{
    // d is twice the triangle's signed area. Example: x (0,1,0), y (0,0,1), f (0,2,3) give d 1, gx
    // 2, gy 3. Near-collinear points (|d| <= 1e-15) yield a zero gradient.
    const double d = (y[2] - y[0]) * (x[1] - x[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    if (std::fabs(d) > 1e-15) {
        gx = -(f[0] * (y[2] - y[1]) + f[1] * (y[0] - y[2]) + f[2] * (y[1] - y[0])) / d;
        gy = -(f[0] * (x[1] - x[2]) + f[1] * (x[2] - x[0]) + f[2] * (x[0] - x[1])) / d;
    } else {
        gx = 0;
        gy = 0;
    }
}

} // namespace korva
