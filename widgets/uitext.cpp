#include "widgets/uitext.h"

#include "core/base/uistrings.h"
#include "platform/platform.h"

QString uitext(Tuitext text) { return fromcp1252(uistring(text)); }

QString fromcp1252(const std::string& text) { return QString::fromStdString(platform::cp1252toutf8(text)); }

std::string tocp1252(const QString& text) { return platform::utf8tocp1252(text.toStdString()); }
