/*
 * Gives the default block visit, which builds the whole list and passes it as one block bounded by
 * its own length, and a variable's display name.
 */
#include "plots/BuildContext.h"

namespace korva {

void TPageStore::VisitSelectionScalar(
    int variable, int mode, const RParam* selection, const ParamBlockVisitor& visit) const
{
    DynamicArray<RParam> list;
    CollectSelectionScalar(variable, mode, selection, list);
    // With an empty list, visit is never called.
    if (!list.Empty())
        visit(list.begin(), list.Length(), list.Length());
}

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
