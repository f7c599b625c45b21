// ScriptableSafeString: a SafeString as scripts see it.
#include "scriptablesafestring.h"

using namespace Quillet;

// Keeps its own SafeString, which C++ fills through setContent() and reads back through
// wrappedString(). setSafety() changes only the mark, never the text, and a wrapper starts with a
// default SafeString until content is set.
ScriptableSafeString::ScriptableSafeString(QObject *parent)
    : QObject(parent)
{
}

void ScriptableSafeString::setContent(const SafeString &content)
{
    m_safeString = content;
}

SafeString ScriptableSafeString::wrappedString() const
{
    return m_safeString;
}

bool ScriptableSafeString::isSafe() const
{
    return m_safeString.isSafe();
}

void ScriptableSafeString::setSafety(bool safeness)
{
    m_safeString.setSafety(safeness ? SafeString::Safe : SafeString::NotSafe);
}

QString ScriptableSafeString::rawString()
{
    return m_safeString.string();
}
