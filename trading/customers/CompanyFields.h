#pragma once

#include "core/model/CustomerUnit.h"

#include <QString>

/// The company fields that the import file and the paste grid carry after
/// the code and the name, in their fixed order.
namespace CompanyFields
{

constexpr int kOptionalCount = 11;

/// Sets optional field `index` (0 the contact person … 10 the bank account)
/// of a company; other indexes are ignored.
inline void setOptional(TModelcustomer& c, int index, const QString& value)
{
    QString* const fields[kOptionalCount] = { &c.LinkMan, &c.Phone, &c.Fax, &c.Homepage, &c.Address, &c.Postcode,
        &c.PrimaryBusiness, &c.Introduction, &c.Remark, &c.Bank, &c.BankCount };
    if (index >= 0 && index < kOptionalCount)
        *fields[index] = value;
}

} // namespace CompanyFields
