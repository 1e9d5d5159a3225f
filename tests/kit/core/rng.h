#pragma once
// splitmix64: tiny, fast and the same on every platform and standard library, so a seed gives
// the same generated rows everywhere (the equivalence tests, the catalogue generator).
#include <QList>
#include <QtGlobal>

class Rng
{
public:
    explicit Rng(quint64 seed)
        : _state(seed)
    {
    }
    quint64 next()
    {
        quint64 z = (_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % quint64(n)); }
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); } // [0, 1)
    bool chance(double p) { return unit() < p; }
    template <typename T>
    const T& pick(const QList<T>& list)
    {
        return list.at(below(int(list.size())));
    }

private:
    quint64 _state;
};
