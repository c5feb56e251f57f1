// CDbMetricsEngine: the structural formulas (McCabe, Halstead, knots,
// calls, unreferenced carriers) and the rows of the five metrics tables.
#include "database/DbMetricsEngine.h"

#include "database/DbField.h"
#include "model/lang/LangModel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

namespace {

// A count or product beyond int32 is the largest int32.
int Saturate(long long n) noexcept
{
    // Both ends clamp: 3,000,000,000 becomes 2,147,483,647, and the cast at the end sees a value
    // that fits.
    return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
}

int Saturate(double d) noexcept
{
    // NaN compares false with everything, so without this test it would pass both clamps and reach
    // the cast to int, which is undefined for it.
    if (std::isnan(d))
        return 0;
    return d >= static_cast<double>(INT_MAX)   ? INT_MAX
           : d <= static_cast<double>(INT_MIN) ? INT_MIN
                                               : static_cast<int>(d);
}

// Gathers the ids that the tree-walking formulas loop over. An id the model does not accept gives
// an empty list, so those loops find nothing and need no check of their own.
CTorvaModel::CIntArray Subtree(const CLangModel& model, int idObject)
{
    CTorvaModel::CIntArray ids;
    if (model.IsValidObjectId(idObject))
        model.GetSubtreeObjects(idObject, TORVA_ORDER_PRE, ids, true);
    return ids;
}

// Counts the lines of a unit that satisfy the predicate. The entries of lines are indices into
// source.lines, and an index outside that range is passed over, so the result can be lower than
// lines.size().
template <class F>
int CountLines(const CDbMetricsEngine::SSource& source, const std::vector<int>& lines, F&& predicate)
{
    int n = 0;
    for (int l : lines)
        if (l >= 0 && l < static_cast<int>(source.lines.size()) && predicate(source.lines[l]))
            ++n;
    return n;
}

// A line with code and comment is logical as well, so the same line can raise both the logical and
// the comment count of a main unit.
bool IsLogical(const CDbMetricsEngine::SLine& line)
{
    return line.nKind == DB_LINE_CODE || line.nKind == DB_LINE_CODE_COMMENT;
}

} // namespace

// ---- formulas ----------------------------------------------------------------------------------

int CDbMetricsEngine::GetMcCabe(CLangModel& model, int idObject)
{
    // Only the direct sub-objects are tested for being declarations, and a declaration is left out
    // with its whole subtree. A declaration deeper down is walked like any other object. Three
    // decisions give 4, and an invalid id gives 1.
    long long nDecisions = 0;
    if (model.IsValidObjectId(idObject))
        for (int sub : model.GetObjectConst(idObject).GetSubObjects())
        {
            if (!model.IsValidObjectId(sub) || model.GetObjectConst(sub).IsDeclaration())
                continue;
            for (int id : Subtree(model, sub))
                nDecisions += model.IsDecision(id) ? 1 : 0;
        }
    return Saturate(1 + nDecisions);
}

int CDbMetricsEngine::HalsteadEffort(long long nOperators, long long nDistinctOperators, long long nOperands,
                                     long long nDistinctOperands)
{
    // Guards the division below. It also keeps the argument of the logarithm at 1 or more.
    if (nDistinctOperands <= 0)
        return 0;
    // Integer quotients as the figure has always been computed; the product
    // in 64 bits so that a large unit cannot wrap it.
    const long long q = (nOperands / nDistinctOperands) * (nDistinctOperators / 2);
    // For 10 operators (4 distinct) and 12 operands (4 distinct), q is (12 / 4) * (4 / 2) = 6, the
    // volume is 22 * log2(8) = 66 and the effort is 396. With a single distinct operator, 1 / 2 is
    // cut to 0 and so is the effort.
    const double dVolume = static_cast<double>(nOperators + nOperands) *
                           (std::log(static_cast<double>(nDistinctOperators + nDistinctOperands)) / std::log(2.0));
    return Saturate(static_cast<double>(q) * dVolume);
}

// Walks the subtree once, counting every occurrence for the totals and collecting symbol ids in
// sets for the distinct counts. HalsteadEffort then turns the four numbers into the figure.
int CDbMetricsEngine::GetHalstead(CLangModel& model, int idObject)
{
    const CTorvaModel::CIntArray ids = Subtree(model, idObject);
    if (ids.GetSize() == 0)
        return 0;
    long long nOperators = 0, nOperands = 0;
    std::set<int> operators, operands;
    for (int id : ids)
    {
        if (model.GetObjectConst(id).IsUnused())
            continue;
        // The two tests are independent: an object that passes both counts as operand and as
        // operator.
        if (model.IsLiteralInExpression(id))
        {
            ++nOperands;
            operands.insert(model.GetSymbolId(id));
        }
        if (model.IsExpression(id))
        {
            ++nOperators;
            operators.insert(model.GetSymbolId(id));
        }
    }
    return HalsteadEffort(nOperators, static_cast<long long>(operators.size()), nOperands,
                          static_cast<long long>(operands.size()));
}

// Compares every jump with every other one, so the time grows with the square of the number of
// jumps. The sum is kept in 64 bits until the end because the number of pairs can pass int32.
int CDbMetricsEngine::CountKnots(const std::vector<std::pair<int, int>>& jumps)
{
    long long n = 0;
    for (std::size_t j = 0; j < jumps.size(); ++j)
        for (std::size_t k = 0; k < jumps.size(); ++k)
        {
            if (j == k)
                continue;
            const auto [fromJ, toJ] = jumps[j];
            const auto [fromK, toK] = jumps[k];
            // Jump k must start within the span of j and land on or beyond one of its ends. For
            // (10,50) and (20,80) this holds with the first as j, since 20 lies in 10..50 and 80
            // >= 50. With the roles swapped, 10 lies before 20, so the two add 1. A backward jump
            // has an empty span and can count only as k.
            if (toJ != toK && fromJ <= fromK && fromK <= toJ && (toK <= fromJ || toK >= toJ))
                ++n;
        }
    return Saturate(n);
}

int CDbMetricsEngine::GetKnotcount(CLangModel& model, int idObject)
{
    std::vector<std::pair<int, int>> jumps;
    for (int id : Subtree(model, idObject))
    {
        const CTorvaObject& object = model.GetObjectConst(id);
        // Only references that are used, linked and of the jump category become jumps; other
        // objects of the subtree add nothing.
        if (object.IsUnused() || !object.IsLinkedReference() || model.GetObjectCategory(id) != LANG_CATEGORY_JUMP)
            continue;
        const int target = model.GetLinkedObject(id);
        // Without a target object the jump gets -1 as its landing place, which lies before every
        // real offset. Such a jump can cross others as one that leaves their span, but two of them
        // never cross each other because their targets are equal.
        jumps.emplace_back(model.GetSourceOffset(id), target < 0 ? -1 : model.GetSourceOffset(target));
    }
    return CountKnots(jumps);
}

int CDbMetricsEngine::GetCalls(CLangModel& model, int idObject)
{
    // Decides what counts as a call below. For a program unit it is a reference whose uplink names
    // another model, so calls inside the model are left out. For any other object each linked
    // reference to a unit counts.
    const bool bMainUnit = model.IsValidObjectId(idObject) && model.IsProgramUnit(idObject);
    long long n = 0;
    for (int id : Subtree(model, idObject))
    {
        const CTorvaObject& object = model.GetObjectConst(id);
        // Drops everything that is not a reference or for which the model reports no unit kind
        // (-1).
        if (!object.IsReference() || model.GetUnitKind(id, false) == -1)
            continue;
        if (bMainUnit)
            n += object.GetUplink().GetModelId() != model.GetModelId() ? 1 : 0;
        else
            n += object.IsLinkedReference() ? 1 : 0;
    }
    return Saturate(n);
}

int CDbMetricsEngine::GetUnrefedCarriers(CLangModel& model, int idObject)
{
    const CLangDataView& view = model.GetDataView();
    long long n = 0;
    // The loop begins at 1, so carrier 0 is never counted. WriteMainUnitRows subtracts one from
    // the carrier count to match.
    for (int c = 1; c < view.GetCarrierCount(); ++c)
    {
        const int id = view.GetCarrierConst(c).idObj;
        if (!model.IsValidObjectId(id) || model.CountDirectReferences(id) != 0)
            continue;
        // Climbs from the parent of the carrier to see whether it lies below idObject; the object
        // itself does not count as its own content. The step limit, the number of objects in the
        // model, ends the walk even if the parent links formed a circle.
        for (int p = model.GetParent(id), steps = model.GetObjectCount(); p > 0 && steps-- > 0; p = model.GetParent(p))
            if (p == idObject)
            {
                ++n;
                break;
            }
    }
    return Saturate(n);
}

// ---- rows --------------------------------------------------------------------------------------

void CDbMetricsEngine::WriteProjectRows()
{
    // Fields are positional in all the rows of these methods: their order must follow the columns
    // of the table, so a new column needs its field at the same place.
    m_pLoader->Row(DBT_METRICS_PROJECTS, CDbField(m_nProjectNumber), CDbField(&m_strProjectName),
                   CDbField(&m_strIndustry));
    for (const SLanguage& language : m_languages)
        m_pLoader->Row(DBT_LANGUAGES, CDbField(m_nProjectNumber), CDbField(language.iIndex),
                       CDbField(&language.strName), CDbField(&language.strDescription),
                       CDbField(language.nCodeArchitecture), CDbField(language.nDataArchitecture),
                       CDbField(language.nCategory), CDbField(language.nLocPerFp), CDbField(language.dHoursPerFp),
                       CDbField(language.nOrgSources), CDbField(language.nCopybooks));
}

void CDbMetricsEngine::WriteSourceRows(CLangModel& model)
{
    // A model whose language was not found is still written, with -1 as language index.
    const int iLanguageIndex = m_iLanguage < 0 ? -1 : m_languages[m_iLanguage].iIndex;
    for (std::size_t i = 0; i < m_sources.size(); ++i)
    {
        // m_abMeasuredBefore runs parallel to m_sources. Skipping here also leaves out the main
        // units and units of the file, so they do not appear twice when several models include it.
        if (m_abMeasuredBefore[i])
            continue;
        const SSource& source = m_sources[i];
        m_pLoader->Row(DBT_METRICS_ORG_SOURCES, CDbField(m_nProjectNumber), CDbField(source.idOrgSource),
                       CDbField(source.nKind), CDbField(iLanguageIndex),
                       CDbField(static_cast<int>(source.lines.size())));
        WriteMainUnitRows(model, source);
        WriteUnitRows(model, source);
    }
}

void CDbMetricsEngine::WriteMainUnitRows(CLangModel& model, const SSource& source)
{
    const int iLanguageIndex = m_iLanguage < 0 ? -1 : m_languages[m_iLanguage].iIndex;
    // This figure covers the whole model and is therefore the same for each of its main units,
    // while GetUnrefedCarriers looks only below the unit. The max keeps it at 0 for a view without
    // any carrier.
    const int nCarriers = std::max(0, model.GetDataView().GetCarrierCount() - 1);
    for (int m = 0; m < static_cast<int>(source.mainUnits.size()); ++m)
    {
        const SMainUnit& unit = source.mainUnits[m];
        const CTorvaObject& object = model.GetObjectConst(unit.idObject);
        // A connection stands for an object of another model, so the row takes the global id of
        // the object its uplink names. Otherwise the id is that of the object in this model.
        const int idGlobal = object.IsConnection() ? m_pLoader->GetGlobalObjectId(object.GetUplink().GetModelId(),
                                                                                  object.GetUplink().GetObjectId())
                                                   : m_pLoader->GetGlobalObjectId(model.GetModelId(), unit.idObject);
        int nLines = 0, nComment = 0, nLogical = 0;
        // iMainUnit of a line is an index into source.mainUnits, hence the comparison with m.
        // Lines that belong to no main unit carry -1 and are counted nowhere.
        for (const SLine& line : source.lines)
            if (line.iMainUnit == m)
            {
                ++nLines;
                nComment += line.nKind == DB_LINE_CODE_COMMENT || line.nKind == DB_LINE_COMMENT ? 1 : 0;
                nLogical += IsLogical(line) ? 1 : 0;
            }
        const int nUnits = static_cast<int>(
            std::count_if(source.units.begin(), source.units.end(), [m](const SUnit& u) { return u.iMainUnit == m; }));
        const int nCalled = model.CountDirectReferences(unit.idObject);
        m_pLoader->Row(DBT_METRICS_ORG_MAIN_UNITS_EXT, CDbField(m_nProjectNumber), CDbField(iLanguageIndex),
                       CDbField(source.idOrgSource), CDbField(idGlobal), CDbField(unit.iOffset), CDbField(unit.nLength),
                       CDbField(&unit.strName), CDbField(0), CDbField(nCalled),
                       CDbField(GetCalls(model, unit.idObject)), CDbField(nComment), CDbField(nCarriers),
                       CDbField(GetUnrefedCarriers(model, unit.idObject)), CDbField(GetKnotcount(model, unit.idObject)),
                       CDbField(nLogical), CDbField(nUnits), CDbField(model.GetParameterCount(unit.idObject)),
                       CDbField(nLines), CDbField(nCalled > 0));
    }
}

void CDbMetricsEngine::WriteUnitRows(CLangModel& model, const SSource& source)
{
    const int iLanguageIndex = m_iLanguage < 0 ? -1 : m_languages[m_iLanguage].iIndex;
    for (const SUnit& unit : source.units)
    {
        const auto& lines = unit.lines;
        const bool bMainSource = source.nKind == DB_ORG_MAIN_SOURCE;
        // The index is checked first because a unit outside any main unit has -1; its row then
        // carries -1 as main object.
        const int idMainObject = unit.iMainUnit >= 0 && unit.iMainUnit < static_cast<int>(source.mainUnits.size())
                                     ? source.mainUnits[unit.iMainUnit].idObject
                                     : -1;
        // Adds up the depth of the lines on which statements begin: statement lines at depths 1, 2
        // and 2 give 5. Other lines of the unit add nothing, whatever depth they hold.
        int nNesting = 0;
        for (int l : lines)
            if (l >= 0 && l < static_cast<int>(source.lines.size()) && source.lines[l].bStatement)
                nNesting += source.lines[l].nNesting;
        // The line figures come from CountLines over the unit's own list, the structural ones from
        // the subtree of its object. References to the unit are counted only in a main source; a
        // unit of an included file gets 0.
        m_pLoader->Row(
            DBT_METRICS_ORG_UNITS, CDbField(m_nProjectNumber), CDbField(iLanguageIndex), CDbField(source.idOrgSource),
            CDbField(unit.nNumber), CDbField(unit.iOffset), CDbField(unit.nLength), CDbField(idMainObject),
            CDbField(&unit.strName), CDbField(bMainSource ? model.CountDirectReferences(unit.idObject) : 0),
            CDbField(GetCalls(model, unit.idObject)),
            CDbField(CountLines(source, lines, [](const SLine& l) { return l.bStatement && l.bCommented; })),
            CDbField(CountLines(source, lines, [](const SLine& l) { return l.bCompound; })),
            CDbField(GetHalstead(model, unit.idObject)), CDbField(CountLines(source, lines, IsLogical)),
            CDbField(CountLines(source, lines, [](const SLine& l) { return l.nTokenColumn >= LONG_LINE_COLUMN; })),
            CDbField(GetMcCabe(model, unit.idObject)), CDbField(nNesting),
            CDbField(model.GetParameterCount(unit.idObject)), CDbField(static_cast<int>(lines.size())),
            CDbField(CountLines(source, lines, [](const SLine& l) { return l.bStatement; })),
            CDbField(CountLines(source, lines, [](const SLine& l) { return !l.bIndented; })),
            CDbField(CountLines(source, lines, [](const SLine& l) { return l.nKind == DB_LINE_BLANK; })));
    }
}
