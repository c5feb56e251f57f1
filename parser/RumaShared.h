// CRumaShared: a value shared by the copies of the objects that hold it,
// copied when one of them changes it (copy on write).
//
// Reading goes through Get, -> or the conversion to a const value; Edit
// gives the value to change, of this handle alone. A handle without a
// value reads as the empty (default-made) value. Handles are copied by
// their owners' copies on any thread; the value itself is only read while
// it is shared.
#pragma once

#include <memory>
#include <utility>

template <class T>
class CRumaShared
{
public:
    // A copy of the value, of this handle alone.
    CRumaShared& operator=(const T& value)
    {
        m_p = std::make_shared<T>(value);
        return *this;
    }
    CRumaShared& operator=(T&& value)
    {
        m_p = std::make_shared<T>(std::move(value));
        return *this;
    }

    const T& Get() const noexcept { return m_p ? *m_p : Empty(); }
    const T* operator->() const noexcept { return &Get(); }
    operator const T&() const noexcept { return Get(); }
    // The value to change: made when there is none, copied when shared.
    T& Edit()
    {
        if (!m_p)
            m_p = std::make_shared<T>();
        else if (m_p.use_count() > 1)
            m_p = std::make_shared<T>(*m_p);
        return *m_p;
    }
    // No value (the empty one).
    void Clear() noexcept { m_p.reset(); }
    // True when both name the same value.
    bool IsSharedWith(const CRumaShared& other) const noexcept { return m_p != nullptr && m_p == other.m_p; }

protected:
    std::shared_ptr<T> m_p;

private:
    static const T& Empty() noexcept
    {
        static const T empty;
        return empty;
    }
};
