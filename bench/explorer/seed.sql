-- A network of :restaurants restaurants, each with an admin and a staff account, eight tables
-- and :per_day paid orders a day (two lines each) for the 365 days up to now.
-- Run with sqlite3 on a database the service has already created (migrations applied);
-- the parameters are set by the caller as a temp table `bench(restaurants, per_day)`.
BEGIN;
CREATE TEMP TABLE seq_r AS
  WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < (SELECT restaurants FROM bench))
  SELECT n FROM s;
CREATE TEMP TABLE seq_d AS
  WITH RECURSIVE s(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM s WHERE n < 364) SELECT n FROM s;
CREATE TEMP TABLE seq_k AS
  WITH RECURSIVE s(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM s WHERE n < (SELECT per_day FROM bench) - 1)
  SELECT n FROM s;

INSERT INTO restaurants (id, name, address, phone, gst_number, gst_percentage, next_bill_number, created_at, updated_at)
SELECT printf('bench-r%04d', n), printf('Bench Venue %04d', n), printf('%d Market Street, Kochi', n), '', '', 5,
       365 * (SELECT per_day FROM bench) + 1, '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z'
FROM seq_r;

INSERT INTO users (id, restaurant_id, name, email, role, password_hash, created_at, updated_at)
SELECT printf('bench-a%04d', n), printf('bench-r%04d', n), 'Owner', printf('owner%04d@bench.test', n), 'ADMIN',
       'not-a-hash', '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z' FROM seq_r
UNION ALL
SELECT printf('bench-s%04d', n), printf('bench-r%04d', n), 'Staff', printf('staff%04d@bench.test', n), 'STAFF',
       'not-a-hash', '2025-01-01T00:00:01.000Z', '2025-01-01T00:00:01.000Z' FROM seq_r;

INSERT INTO dining_tables (id, restaurant_id, number, capacity, status, created_at, updated_at)
SELECT printf('bench-t%04d-%d', r.n, t.n), printf('bench-r%04d', r.n), CAST(t.n + 1 AS TEXT), 4, 'EMPTY',
       '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z'
FROM seq_r r, (SELECT n FROM seq_d WHERE n < 8) t;

-- Orders spread over the day from 10:00 UTC on, newest day first.
INSERT INTO orders (id, restaurant_id, table_id, table_number, bill_number, status, coupon_code, discount_amount,
                    total_amount, tax_amount, final_amount, payment_method, created_at, updated_at, completed_at)
SELECT printf('bench-o%04d-%06d', r.n, d.n * (SELECT per_day FROM bench) + k.n + 1),
       printf('bench-r%04d', r.n), NULL, CAST(k.n % 8 + 1 AS TEXT),
       d.n * (SELECT per_day FROM bench) + k.n + 1, 'COMPLETED', NULL, 0,
       200 + (k.n % 5) * 50, (200 + (k.n % 5) * 50) * 0.05, (200 + (k.n % 5) * 50) * 1.05, 'CASH',
       strftime('%Y-%m-%dT%H:%M:%S.000Z', date('now', printf('-%d days', d.n)), printf('+%d minutes', 600 + k.n * 20)),
       strftime('%Y-%m-%dT%H:%M:%S.000Z', date('now', printf('-%d days', d.n)), printf('+%d minutes', 600 + k.n * 20)),
       strftime('%Y-%m-%dT%H:%M:%S.000Z', date('now', printf('-%d days', d.n)), printf('+%d minutes', 630 + k.n * 20))
FROM seq_r r, seq_d d, seq_k k;

INSERT INTO order_items (id, order_id, position, menu_item_id, name, image, category_name, price, quantity)
SELECT o.id || '-' || p.n, o.id, p.n, 'bench-menu-' || p.n, CASE p.n WHEN 0 THEN 'Meals' ELSE 'Lime Soda' END, '',
       CASE p.n WHEN 0 THEN 'Mains' ELSE 'Drinks' END, CASE p.n WHEN 0 THEN o.total_amount - 50 ELSE 50 END, 1
FROM orders o, (SELECT 0 AS n UNION ALL SELECT 1) p
WHERE o.id LIKE 'bench-o%';
COMMIT;
ANALYZE;
