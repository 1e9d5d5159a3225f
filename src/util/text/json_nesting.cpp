/*
 * One pass over the raw bytes counts open brackets and tracks strings; problem() looks for a NUL
 * first, then runs that pass with the default limit.
 */
#include "util/text/json_nesting.h"

namespace vantel {

namespace jsonnesting {

bool within(QByteArrayView utf8, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : utf8) {
        if (inString) {
            // The character after a backslash is skipped, so in "a\"[" the inner quote doesn't
            // close the string and the bracket stays uncounted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit)
                return false;
            break;
        case ']':
        case '}':
            // Stopping at 0 keeps stray closers from offsetting openers that follow.
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

QString problem(QByteArrayView utf8)
{
    if (utf8.contains('\0'))
        return QStringLiteral("holds a NUL byte, which JSON does not allow");
    if (!within(utf8))
        return QStringLiteral("nests deeper than %1 levels").arg(maxDepth);
    return {};
}

} // namespace jsonnesting

} // namespace vantel
