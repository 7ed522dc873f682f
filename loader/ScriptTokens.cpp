/*
 * Splits format-script text into tokens. getToken classifies the character at a position and
 * returns the index just past the token. It hands digits, and a point followed by a digit, to
 * getNumber, which calls itself for the fraction and again for the exponent. Kinds come back
 * through the pointer: 1001 word, 1002 integer, 1003 number with a fraction or exponent, 1021 to
 * 1033 operators, 1000 anything else.
 */
#include "loader/ScriptTokens.h"

namespace korva {

namespace {

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

} // namespace

// afterPoint and inExponent mean the digits being scanned follow a point or an exponent letter. A
// second point is then taken into the token and ends it, so "1.2.3" yields "1.2.".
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
            if (afterPoint || inExponent || q == length - 1) {
                end = q + 1;
            } else {
                end = getNumber(text, q + 1, kind, 1, inExponent);
                continued = true;
            }
        } else if (c == QLatin1Char('E') || c == QLatin1Char('e') || c == QLatin1Char('D') || c == QLatin1Char('d')) {
            // E, e, D or d continues the number only when a digit or a sign follows it; after a
            // sign, scanning resumes past the sign. Example "1.5e3": the fraction call meets e and
            // 3, the exponent call scans 3, end is 5, kind 1003. "1e+" at the end of the text
            // takes only "1e".
            if (!inExponent && q < length - 1) {
                const QChar next = text[q + 1];
                if (IsDigit(next) || next == QLatin1Char('+') || next == QLatin1Char('-')) {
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
    // A fraction or exponent anywhere makes the whole token 1003. A point that ends the text is
    // taken in, yet the kind stays 1002, since afterPoint is 0 there.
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
    // Out of range, -1 comes back with an empty token and kind 1000.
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
        // Comparisons accept either order of their two characters: <= and =< are 1031, <> and ><
        // 1032, >= and => 1029.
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
        // A point before a digit starts a number, such as ".5". Otherwise the point, like any
        // unlisted character, is a one-character token of kind 1000.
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

} // namespace korva
