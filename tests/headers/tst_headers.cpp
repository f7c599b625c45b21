// Compiled with the strict warnings many applications build with, so that the public headers stay quiet in
// their builds too. The inline and template code is used below, since unused templates are never checked.
#include <quillet/quillet.h>

int main()
{
    const Quillet::MetaEnumVariable a;
    const Quillet::MetaEnumVariable b(QMetaEnum(), 1);
    const QVariant v = QVariant::fromValue(b);
    const Quillet::SafeString s(QStringLiteral("x"), Quillet::SafeString::Safe);
    return (a != b && a < b && v.isValid() && s.isSafe()) ? 0 : 1;
}
