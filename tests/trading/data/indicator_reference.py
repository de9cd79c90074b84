#!/usr/bin/env python3
"""Writes the fixed candle series and the reference values of the chart
indicators (indicator_ohlcv.csv, indicator_reference.csv beside this file).

The values are computed here from the textbook definitions in 40-digit
decimal arithmetic, independently of the program's code. Run it again only
when a definition changes; the test reads the two files."""
from decimal import Decimal as D, getcontext
import csv, os

getcontext().prec = 40
HERE = os.path.dirname(os.path.abspath(__file__))
N = 120
FLAT = range(60, 80)  # 20 candles: the last 7 have a wholly flat 14-candle window


def series():
    seed = 20261213
    def rnd():
        nonlocal seed
        seed = (seed * 1103515245 + 12345) % 2147483648
        return seed / 2147483648
    rows, close = [], 100.0
    for i in range(N):
        o = close
        c = round(o * (1 + (rnd() - 0.5) * 0.04), 2)
        h = round(max(o, c) * (1 + rnd() * 0.01), 2)
        l = round(min(o, c) * (1 - rnd() * 0.01), 2)
        v = round(10 + rnd() * 90, 3)
        if i == 40:  # a candle without range and without change
            c = h = l = o
        if i == 41:  # the same close again
            c = o
        if i == FLAT[0] and round(o * 100) % 25 == 0:
            o += 0.01  # the flat run's price has no exact binary form
        if i in FLAT:  # a long run without range and without change
            c = h = l = o
        rows.append((f"{o:.2f}", f"{h:.2f}", f"{l:.2f}", f"{c:.2f}", f"{v:.3f}"))
        close = float(f"{c:.2f}")
    return rows


rows = series()
O = [D(r[0]) for r in rows]; H = [D(r[1]) for r in rows]; L = [D(r[2]) for r in rows]
C = [D(r[3]) for r in rows]; V = [D(r[4]) for r in rows]


def sma_at(x, i, p):
    return sum(x[i - p + 1:i + 1]) / p


def smma(x, p):
    out = [None] * len(x)
    out[p - 1] = sum(x[:p]) / p
    for i in range(p, len(x)):
        out[i] = (out[i - 1] * (p - 1) + x[i]) / p
    return out


def ema(x, start, p):
    out = [None] * len(x)
    a = D(2) / (p + 1)
    out[start] = x[start]
    for i in range(start + 1, len(x)):
        out[i] = a * x[i] + (1 - a) * out[i - 1]
    return out


med = [(H[i] + L[i]) / 2 for i in range(N)]
res = {}
res["AO"] = [None] * N
for i in range(33, N):
    res["AO"][i] = sma_at(med, i, 5) - sma_at(med, i, 34)
res["AC"] = [None] * N
for i in range(37, N):
    res["AC"][i] = res["AO"][i] - sma_at(res["AO"], i, 5)

# ADX, Wilder
P = 14
tr = [D(0)] * N; pdm = [D(0)] * N; mdm = [D(0)] * N
for i in range(1, N):
    tr[i] = max(H[i] - L[i], abs(H[i] - C[i - 1]), abs(L[i] - C[i - 1]))
    up, dn = H[i] - H[i - 1], L[i - 1] - L[i]
    pdm[i] = up if (up > dn and up > 0) else D(0)
    mdm[i] = dn if (dn > up and dn > 0) else D(0)
res["PDI"] = [None] * N; res["MDI"] = [None] * N; dx = [None] * N
st, sp, sm = sum(tr[1:P + 1]), sum(pdm[1:P + 1]), sum(mdm[1:P + 1])
for i in range(P, N):
    if i > P:
        st = st - st / P + tr[i]; sp = sp - sp / P + pdm[i]; sm = sm - sm / P + mdm[i]
    pdi = 100 * sp / st if st else D(0)
    mdi = 100 * sm / st if st else D(0)
    res["PDI"][i], res["MDI"][i] = pdi, mdi
    dx[i] = 100 * abs(pdi - mdi) / (pdi + mdi) if pdi + mdi else D(0)
res["ADX"] = [None] * N
res["ADX"][2 * P - 1] = sum(dx[P:2 * P]) / P
for i in range(2 * P, N):
    res["ADX"][i] = (res["ADX"][i - 1] * (P - 1) + dx[i]) / P

for name, p, s in (("JAW", 13, 8), ("TEETH", 8, 5), ("LIPS", 5, 3)):
    base = smma(med, p)
    res[name] = [None] * N
    for i in range(p - 1 + s, N):
        res[name][i] = base[i - s]

res["BB_UP"] = [None] * N; res["BB_LO"] = [None] * N
for i in range(13, N):
    m = sma_at(C, i, 14)
    sd = (sum((c - m) ** 2 for c in C[i - 13:i + 1]) / 14).sqrt()
    res["BB_UP"][i], res["BB_LO"][i] = m + 2 * sd, m - 2 * sd

tp = [(H[i] + L[i] + C[i]) / 3 for i in range(N)]
res["CCI"] = [None] * N
for i in range(13, N):
    m = sma_at(tp, i, 14)
    md = sum(abs(t - m) for t in tp[i - 13:i + 1]) / 14
    res["CCI"][i] = (tp[i] - m) / (D("0.015") * md) if md else D(0)

e12, e26 = ema(C, 0, 12), ema(C, 0, 26)
res["MACD"] = [e12[i] - e26[i] for i in range(N)]
res["MACD_SIG"] = ema(res["MACD"], 0, 9)
res["MACD_HIST"] = [res["MACD"][i] - res["MACD_SIG"][i] for i in range(N)]

mfv = [(((C[i] - L[i]) - (H[i] - C[i])) / (H[i] - L[i]) * V[i]) if H[i] != L[i] else D(0) for i in range(N)]
res["CMF"] = [None] * N
for i in range(20, N):
    res["CMF"][i] = sum(mfv[i - 20:i + 1]) / sum(V[i - 20:i + 1])

res["OBV"] = [D(0)] * N
for i in range(1, N):
    res["OBV"][i] = res["OBV"][i - 1] + (V[i] if C[i] > C[i - 1] else -V[i] if C[i] < C[i - 1] else 0)

res["RSI"] = [None] * N
g = sum(max(C[k] - C[k - 1], 0) for k in range(1, 15)) / 14
l_ = sum(max(C[k - 1] - C[k], 0) for k in range(1, 15)) / 14
def rsiv(g, l_):
    if l_ == 0:
        return D(50) if g == 0 else D(100)
    return 100 - 100 / (1 + g / l_)
res["RSI"][14] = rsiv(g, l_)
for i in range(15, N):
    ch = C[i] - C[i - 1]
    g = (g * 13 + max(ch, 0)) / 14
    l_ = (l_ * 13 + max(-ch, 0)) / 14
    res["RSI"][i] = rsiv(g, l_)

num = [None] * N; den = [None] * N
for i in range(3, N):
    num[i] = ((C[i] - O[i]) + 2 * (C[i - 1] - O[i - 1]) + 2 * (C[i - 2] - O[i - 2]) + (C[i - 3] - O[i - 3])) / 6
    den[i] = ((H[i] - L[i]) + 2 * (H[i - 1] - L[i - 1]) + 2 * (H[i - 2] - L[i - 2]) + (H[i - 3] - L[i - 3])) / 6
res["RVI"] = [None] * N
for i in range(16, N):
    b = sum(den[i - 13:i + 1])
    res["RVI"][i] = sum(num[i - 13:i + 1]) / b if b else D(0)
res["RVI_SIG"] = [None] * N
for i in range(19, N):
    r = res["RVI"]
    res["RVI_SIG"][i] = (r[i] + 2 * r[i - 1] + 2 * r[i - 2] + r[i - 3]) / 6

with open(os.path.join(HERE, "indicator_ohlcv.csv"), "w", newline="") as f:
    w = csv.writer(f, lineterminator="\n")
    w.writerow(["open", "high", "low", "close", "volume"])
    w.writerows(rows)
names = list(res)
with open(os.path.join(HERE, "indicator_reference.csv"), "w", newline="") as f:
    w = csv.writer(f, lineterminator="\n")
    w.writerow(["index"] + names)
    for i in range(N):
        w.writerow([i] + ["" if res[n][i] is None else format(res[n][i], ".20e") for n in names])
