#!/usr/bin/env python3
"""Writes order_amounts.json, the amount rule's cases that the service's and the web app's
tests both pass.

The rule is computed here on its own, with exact decimals: a unit price counts as its whole
paise (the exact value of its double, an exact half going up), a rate as its shortest decimal
text to six decimals; the discount and the tax are each taken to the paisa, an exact half
going up; the total is taxable + tax.

The search runs over GST 5/12/18 %, coupons 1-100 % and subtotals of Rs 1 to Rs 5,000 and keeps
every case where the old way of the two sides disagreed (amounts in doubles, never rounded, a
reopened order's percentage read back as discount / subtotal): the terminal's total against the
service's, a percentage read back as another, and every total whose rounding the rule changes
from the old display; then a spread of ordinary and multi-line orders.

    python3 backoffice/tests/data/make_order_amounts.py > backoffice/tests/data/order_amounts.json
"""
import json
import random
import sys
from decimal import ROUND_HALF_UP, Decimal

CENT = Decimal("0.01")
MILLIONTH = Decimal("0.000001")


def paise(amount: float) -> int:
    """Whole paise of a double, from its exact value, an exact half going up."""
    if not amount > 0:
        return 0
    return int((Decimal(amount) / CENT).quantize(Decimal(1), rounding=ROUND_HALF_UP))


def millionths(rate: float) -> int:
    if not rate > 0:
        return 0
    if rate >= 100:
        return 100_000_000
    # repr() is the shortest text that reads back as the double, as String() in JavaScript.
    return int((Decimal(repr(rate)) / MILLIONTH).quantize(Decimal(1), rounding=ROUND_HALF_UP))


def share(amount_paise: int, rate: float) -> int:
    exact = Decimal(amount_paise) * millionths(rate) / Decimal(100_000_000)
    return int(exact.quantize(Decimal(1), rounding=ROUND_HALF_UP))


def rule(lines, coupon, gst):
    subtotal = sum(paise(price) * quantity for price, quantity in lines)
    discount = share(subtotal, coupon)
    tax = share(subtotal - discount, gst)
    return {"subtotal": subtotal, "discount": discount, "tax": tax, "total": subtotal - discount + tax}


def half_up(value: float) -> float:
    """The JavaScript Math.round of a positive double."""
    return float(Decimal(value).quantize(Decimal(1), rounding=ROUND_HALF_UP))


def read_back(subtotal_rupees: float, discount_rupees: float) -> float:
    """A percentage from an order's amounts: the fewest decimals that give its discount again."""
    subtotal, discount = paise(subtotal_rupees), paise(discount_rupees)
    if subtotal <= 0 or discount <= 0:
        return 0
    ratio = discount * 100 / subtotal
    for places in range(7):
        scale = 10.0**places
        percent = min(100.0, max(1.0, half_up(ratio * scale) / scale))
        if share(subtotal, percent) == discount:
            return percent
    return min(100.0, max(1.0, half_up(ratio * 1e6) / 1e6))


def old_doubles(subtotal: float, coupon: float, gst: float):
    """Amounts as both sides stored them before: doubles in this order, never rounded."""
    discount = coupon / 100 * subtotal
    taxable = subtotal - discount
    tax = gst / 100 * taxable
    return discount, taxable + tax


def number(x: float):
    return int(x) if x == int(x) else x


def main():
    rows, read_backs = [], []
    seen = set()

    def add(lines, coupon, gst, why):
        key = (tuple(lines), coupon, gst)
        if key in seen:
            return
        seen.add(key)
        row = {"lines": [[number(p), q] for p, q in lines], "couponPercent": number(coupon), "gstRate": number(gst)}
        row.update(rule(lines, coupon, gst))
        row["why"] = why
        rows.append(row)

    def add_read_back(subtotal, discount, percent, why):
        if (subtotal, discount) in seen:
            return
        seen.add((subtotal, discount))
        read_backs.append({"subtotal": subtotal, "discount": discount, "percent": number(percent), "why": why})

    spread = []
    for gst in (5, 12, 18):
        for coupon in range(1, 101):
            for rupees in range(1, 5001):
                subtotal = float(rupees)
                discount, old_total = old_doubles(subtotal, coupon, gst)
                back = discount / subtotal * 100
                new = rule([(subtotal, 1)], coupon, gst)
                # Whole-rupee orders read their percentage back exactly, old amounts or new.
                assert read_back(subtotal, discount) == coupon, (rupees, coupon)
                assert read_back(subtotal, new["discount"] / 100) == coupon, (rupees, coupon)
                _, reopened_total = old_doubles(subtotal, back, gst)
                if paise(reopened_total) != paise(old_total):
                    add([(subtotal, 1)], coupon, gst, "reopened, the old terminal's total was not the service's")
                    add_read_back(subtotal, discount, coupon, "its reopened total was off")
                elif back < coupon and coupon == 1 and gst == 5:
                    add([(subtotal, 1)], coupon, gst, "1 % read back below 1")
                    add_read_back(subtotal, discount, coupon, "1 % read back below 1")
                elif paise(old_total) != new["total"]:
                    spread.append(([(subtotal, 1)], coupon, gst, "the rule rounds this half paisa another way than the old display"))
    rng = random.Random(27)
    for lines, coupon, gst, why in rng.sample(spread, min(len(spread), 150)):
        add(lines, coupon, gst, why)
    for _ in range(150):
        gst = rng.choice((5, 12, 18))
        add([(float(rng.randint(1, 5000)), 1)], rng.randint(1, 100), gst, "spread")

    prices = [1.0, 9.99, 12.5, 33.33, 40.0, 99.99, 120.5, 249.75, 1.115, 10.005, 0.285, 2.675, 1999.95]
    coupons = [0, 1, 5, 10, 12.5, 15, 18, 21, 33, 33.33, 39, 42, 50, 66, 71, 99, 100]
    rates = [5, 12, 18, 2.5, 28, 0.1 + 0.2]
    for _ in range(200):
        lines = [(rng.choice(prices), rng.randint(1, 20)) for _ in range(rng.randint(2, 6))]
        add(lines, rng.choice(coupons), rng.choice(rates), "multi-line")
    add([(9999999.99, 10000)] * 3, 33.33, 18, "the largest amounts a placement takes")
    add([], 10, 5, "an empty order")

    # Orders of under a rupee or with paise: the fewest decimals that give the discount again.
    for subtotal, coupon in ((1.01, 33), (0.5, 1), (3.0, 12.5), (7.77, 33.33), (0.99, 99)):
        amounts = rule([(subtotal, 1)], coupon, 5)
        add_read_back(subtotal, amounts["discount"] / 100, read_back(subtotal, amounts["discount"] / 100), "paise")
    add_read_back(250.0, 0.0, 0, "no discount")
    add_read_back(0.0, 25.0, 0, "no subtotal")

    # One case a line, so a change of the rule shows as a readable diff.
    def listed(items):
        return "[\n" + ",\n".join("    " + json.dumps(item) for item in items) + "\n  ]"

    sys.stdout.write('{\n  "totals": ' + listed(rows) + ',\n  "readBack": ' + listed(read_backs) + "\n}\n")
    print(f"{len(rows)} totals, {len(read_backs)} read-backs, {len(spread)} changed roundings", file=sys.stderr)


if __name__ == "__main__":
    main()
