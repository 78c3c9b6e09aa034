/*
 * Checks build_order_row against a table of orders and the exact CSV rows they produce, and checks
 * escape_csv_field against texts and their written fields. Each case runs as its own gtest
 * instance named after it. The rows fix the column order: bill number, id, creation time, table,
 * total, tax and final amount, payment method, status and items. They also fix which of several
 * keys each column takes and its default.
 */
#include <string>

#include <gtest/gtest.h>

#include "commands/order_log.hpp"

namespace plovani {
namespace {

// One order's JSON text and the row it must produce, without the newline the log adds; name
// becomes the instance's name.
struct RowCase {
    const char* name;
    const char* order_json;
    // The rows show the lookup rules. A camelCase key beats its snake_case twin, and a value of
    // the wrong kind counts as missing, so the next key or the default takes over. Only integers
    // in the signed 64-bit range count as bill numbers, so 7.0 falls back. Amounts are rounded to
    // two decimals with ties away from zero and never written with an exponent: 0.125 gives 0.13,
    // while 1.005, stored just below, gives 1.00.
    const char* row;
};

// clang-format off
const RowCase kRowCases[] = {
    {"empty_object", R"~({})~",
     R"~(0,"","","N/A",0.00,0.00,0.00,"CASH","PENDING","")~"},
    {"order_from_the_service",
     R"~({"id":"ord-1","billNumber":57,"restaurantId":"r1","createdAt":"2026-03-05T10:00:00.000Z",
        "table":{"number":"T5"},"status":"PENDING","couponCode":"SAVE10","discountAmount":25,
        "items":[{"menuItem":{"name":"Masala Dosa"},"menuItemName":"Old name","quantity":2},
                 {"menuItem":{"name":"Filter Coffee","category":{"name":"Drinks"}},"quantity":1}],
        "totalAmount":250,"taxAmount":12.5,"finalAmount":262.5,"paymentMethod":"CARD"})~",
     R"~(57,"ord-1","2026-03-05T10:00:00.000Z","T5",250.00,12.50,262.50,"CARD","PENDING","Masala Dosa (x2); Filter Coffee (x1)")~"},
    {"offline_order",
     R"~({"id":"6f1c","billNumber":"OFF-0042","tableName":"12","status":"COMPLETED",
        "items":[{"name":"Idli","menu_item":{"name":"Other"},"quantity":3},
                 {"menu_item":{"name":"Vada"},"quantity":1},{"quantity":2}],
        "totalAmount":100,"taxAmount":5,"finalAmount":105,"paymentMethod":"CASH","isFinalBill":true})~",
     R"~("OFF-0042","6f1c","","12",100.00,5.00,105.00,"CASH","COMPLETED","Idli (x3); Vada (x1); Unknown (x2)")~"},
    {"snake_case_fallbacks",
     R"~({"bill_number":12,"created_at":"2026-01-01","total_amount":1.5,"tax_amount":0.25,
        "final_amount":1.75,"payment_method":"UPI"})~",
     R"~(12,"","2026-01-01","N/A",1.50,0.25,1.75,"UPI","PENDING","")~"},
    {"camel_case_wins",
     R"~({"billNumber":1,"bill_number":2,"createdAt":"a","created_at":"b","totalAmount":3,
        "total_amount":4,"paymentMethod":"CARD","payment_method":"UPI"})~",
     R"~(1,"","a","N/A",3.00,0.00,0.00,"CARD","PENDING","")~"},
    {"integer_bill_number_before_text", R"~({"billNumber":"B-1","bill_number":9})~",
     R"~(9,"","","N/A",0.00,0.00,0.00,"CASH","PENDING","")~"},
    {"bill_number_with_fraction", R"~({"billNumber":7.0})~",
     R"~(0,"","","N/A",0.00,0.00,0.00,"CASH","PENDING","")~"},
    {"bill_number_with_exponent", R"~({"billNumber":7e0})~",
     R"~(0,"","","N/A",0.00,0.00,0.00,"CASH","PENDING","")~"},
    {"bill_number_above_signed_range", R"~({"billNumber":9223372036854775808})~",
     R"~(0,"","","N/A",0.00,0.00,0.00,"CASH","PENDING","")~"},
    {"bill_number_limits", R"~({"billNumber":9223372036854775807})~",
     R"~(9223372036854775807,"","","N/A",0.00,0.00,0.00,"CASH","PENDING","")~"},
    {"negative_bill_number", R"~({"billNumber":-3})~",
     R"~(-3,"","","N/A",0.00,0.00,0.00,"CASH","PENDING","")~"},
    {"table_number_integer", R"~({"table":{"number":7}})~",
     R"~(0,"","","7",0.00,0.00,0.00,"CASH","PENDING","")~"},
    {"table_number_fraction", R"~({"table":{"number":7.5}})~",
     R"~(0,"","","N/A",0.00,0.00,0.00,"CASH","PENDING","")~"},
    {"table_number_fraction_with_name", R"~({"table":{"number":7.5},"tableName":"Patio"})~",
     R"~(0,"","","Patio",0.00,0.00,0.00,"CASH","PENDING","")~"},
    {"table_text_before_table_number_key", R"~({"table":{"number":"T1"},"tableNumber":"T9"})~",
     R"~(0,"","","T1",0.00,0.00,0.00,"CASH","PENDING","")~"},
    {"table_number_key_before_integer", R"~({"table":{"number":7},"tableNumber":"T9"})~",
     R"~(0,"","","T9",0.00,0.00,0.00,"CASH","PENDING","")~"},
    {"integer_table_before_table_name", R"~({"table":{"number":7},"tableName":"T9"})~",
     R"~(0,"","","7",0.00,0.00,0.00,"CASH","PENDING","")~"},
    {"table_name_integer", R"~({"table":null,"tableName":4})~",
     R"~(0,"","","4",0.00,0.00,0.00,"CASH","PENDING","")~"},
    {"table_not_an_object", R"~({"table":"T5","tableNumber":5})~",
     R"~(0,"","","N/A",0.00,0.00,0.00,"CASH","PENDING","")~"},
    {"amounts_as_text_are_missing",
     R"~({"totalAmount":"250","total_amount":100,"taxAmount":"5","finalAmount":null})~",
     R"~(0,"","","N/A",100.00,0.00,0.00,"CASH","PENDING","")~"},
    {"amounts_with_two_decimals",
     R"~({"totalAmount":10.450000000000001,"taxAmount":-12.75,"finalAmount":41.400000000000006})~",
     R"~(0,"","","N/A",10.45,-12.75,41.40,"CASH","PENDING","")~"},
    {"amount_ties_go_away_from_zero", R"~({"totalAmount":0.125,"taxAmount":-2.375,"finalAmount":1.005})~",
     R"~(0,"","","N/A",0.13,-2.38,1.00,"CASH","PENDING","")~"},
    {"amount_noise_below_zero", R"~({"totalAmount":0.30000000000000004,"taxAmount":-0.001,"finalAmount":2.50e2})~",
     R"~(0,"","","N/A",0.30,0.00,250.00,"CASH","PENDING","")~"},
    {"amount_never_exponent", R"~({"totalAmount":1e21,"taxAmount":1e-7,"finalAmount":1.2345678901234568e20})~",
     R"~(0,"","","N/A",1000000000000000000000.00,0.00,123456789012345683968.00,"CASH","PENDING","")~"},
    {"amount_beyond_integer_range", R"~({"totalAmount":18446744073709551616})~",
     R"~(0,"","","N/A",18446744073709551616.00,0.00,0.00,"CASH","PENDING","")~"},
    {"formula_like_texts_get_an_apostrophe",
     R"~({"billNumber":"=1+1","id":"@id","table":{"number":"=HYPERLINK(\"http://x\",\"click\")"},
        "paymentMethod":"+CASH","status":"-","items":[{"name":"=cmd","quantity":1}]})~",
     R"~("'=1+1","'@id","","'=HYPERLINK(""http://x"",""click"")",0.00,0.00,0.00,"'+CASH","'-","'=cmd (x1)")~"},
    {"a_negative_integer_stays_a_number", R"~({"billNumber":-3,"totalAmount":-5})~",
     R"~(-3,"","","N/A",-5.00,0.00,0.00,"CASH","PENDING","")~"},
    {"empty_texts_stay_empty", R"~({"paymentMethod":"","status":"","id":""})~",
     R"~(0,"","","N/A",0.00,0.00,0.00,"","","")~"},
    {"wrong_kinds_take_defaults", R"~({"paymentMethod":null,"status":5,"id":17,"createdAt":false})~",
     R"~(0,"","","N/A",0.00,0.00,0.00,"CASH","PENDING","")~"},
    {"quotes_commas_and_line_breaks",
     R"~({"id":"a\"b","status":"x,y\nz","createdAt":"r\r\n;"})~",
     "0,\"a\"\"b\",\"r\r\n;\",\"N/A\",0.00,0.00,0.00,\"CASH\",\"x,y\nz\",\"\""},
    {"item_quantities", R"~({"items":[{"name":"A","quantity":2.0},{"name":"B","quantity":-1},
                                    {"name":"C","quantity":"2"},{"name":"D","quantity":0}]})~",
     R"~(0,"","","N/A",0.00,0.00,0.00,"CASH","PENDING","A (x1); B (x-1); C (x1); D (x0)")~"},
    {"item_name_order",
     R"~({"items":[{"menuItem":{"name":5},"menuItemName":"Second","name":"Third"},
                  {"menuItem":null,"name":"Third","menu_item":{"name":"Fourth"}},
                  {"name":["x"],"menu_item":{"name":"Fourth"}},
                  {"menu_item":"Fifth"}]})~",
     R"~(0,"","","N/A",0.00,0.00,0.00,"CASH","PENDING","Second (x1); Third (x1); Fourth (x1); Unknown (x1)")~"},
    {"item_not_an_object", R"~({"items":[5,"Tea",null]})~",
     R"~(0,"","","N/A",0.00,0.00,0.00,"CASH","PENDING","Unknown (x1); Unknown (x1); Unknown (x1)")~"},
    {"item_name_kept_as_typed", R"~({"items":[{"name":"Chai \"Special\"; large","quantity":1}]})~",
     R"~(0,"","","N/A",0.00,0.00,0.00,"CASH","PENDING","Chai ""Special""; large (x1)")~"},
    {"items_empty", R"~({"items":[]})~",
     R"~(0,"","","N/A",0.00,0.00,0.00,"CASH","PENDING","")~"},
    {"items_not_an_array", R"~({"items":{"name":"A"}})~",
     R"~(0,"","","N/A",0.00,0.00,0.00,"CASH","PENDING","")~"},
    {"array_root", R"~([{"billNumber":5}])~",
     R"~(0,"","","N/A",0.00,0.00,0.00,"CASH","PENDING","")~"},
    {"string_root", R"~("billNumber")~",
     R"~(0,"","","N/A",0.00,0.00,0.00,"CASH","PENDING","")~"},
    {"null_root", R"~(null)~",
     R"~(0,"","","N/A",0.00,0.00,0.00,"CASH","PENDING","")~"},
    {"non_latin_text_unchanged", R"~({"table":{"number":"टेबल ५"},"items":[{"name":"Pão ₹","quantity":1}]})~",
     R"~(0,"","","टेबल ५",0.00,0.00,0.00,"CASH","PENDING","Pão ₹ (x1)")~"},
};
// clang-format on

void PrintTo(const RowCase& c, std::ostream* out) {
    *out << c.name;
}

// For the table, text in table.number comes first, then tableNumber text, then an integer
// table.number, then tableName, else N/A. An item's name comes from menuItem.name, menuItemName,
// name, then menu_item.name, else Unknown. Its quantity is a JSON integer or 1, so 2.0 and "2"
// give 1, while 0 and -1 stay.
class OrderRowTest : public testing::TestWithParam<RowCase> {};

TEST_P(OrderRowTest, BuildsTheRow) {
    // A negative integer bill number or amount stays a bare number, while text starting with - is
    // defused. A root that is not an object yields the empty-object row.
    const RowCase& row_case = GetParam();
    // Parsing uses the throwing overload, so a broken case's JSON fails the test with an exception
    // rather than quietly building a default row.
    EXPECT_EQ(build_order_row(nlohmann::json::parse(row_case.order_json)), row_case.row);
}

// Instances are named after their cases, as in Cases/OrderRowTest.BuildsTheRow/offline_order.
INSTANTIATE_TEST_SUITE_P(Cases, OrderRowTest, testing::ValuesIn(kRowCases),
                         [](const testing::TestParamInfo<RowCase>& info) {
                             return std::string(info.param.name);
                         });

// escape_csv_field always wraps the text in quotes, even when it is empty, and doubles inner
// quotes. Commas, semicolons, line breaks, tabs and NUL bytes pass through inside the quotes. A
// leading =, +, -, @, tab or carriage return gets an apostrophe first, while the same characters
// later in the text, or after a leading space, leave it as is.
TEST(EscapeCsvField, QuotesDoublesInnerQuotesAndDefusesFormulas) {
    // The NUL case gives explicit lengths so both strings keep the byte at which a C string would
    // end.
    const std::pair<std::string, std::string> cases[] = {
        {"", R"~("")~"},
        {"plain", R"~("plain")~"},
        {R"~(say "hi")~", R"~("say ""hi""")~"},
        {R"~("")~", R"~("""""")~"},
        {"a,b;c\r\nd\te", "\"a,b;c\r\nd\te\""},
        {std::string("nul\0byte", 8), std::string("\"nul\0byte\"", 10)},
        {"=1+1", R"~("'=1+1")~"},
        {"+1-2", R"~("'+1-2")~"},
        {"-3", R"~("'-3")~"},
        {"@SUM(A1)", R"~("'@SUM(A1)")~"},
        {"\tx", "\"'\tx\""},
        {"\rx", "\"'\rx\""},
        {" =1", R"~(" =1")~"},
        {"a=1", R"~("a=1")~"},
    };
    for (const auto& [text, written] : cases) {
        EXPECT_EQ(escape_csv_field(text), written) << text;
    }
}

} // namespace
} // namespace plovani
