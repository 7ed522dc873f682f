#include "plots/BuildContext.h"

namespace korva {

QString GetScalarName(const TPageBuildContext& context, int scalar)
{
    if (scalar >= 0 && scalar < context.ScalarName.size())
        return context.ScalarName[scalar];
    SScalarTable info;
    if (context.DataLoader)
        context.DataLoader->GetScalarInfo(scalar, &info);
    return QStringLiteral("V") + QString::number(info.number);
}

} // namespace korva
