/*
 * Builds the default notice page as one UTF-8 string literal: a small Japanese HTML document with
 * inline styles, a heading and a three-item list whose last item links to an outside site.
 */
#include "tools/refservice/notice_page.h"

namespace refservice {

std::string DefaultNoticeHtml() {
    // The page declares its charset as UTF-8, in agreement with the content type that
    // Endpoints::Notice sets.
    return "<!DOCTYPE html>\n"
           "<html lang=\"ja\">\n"
           "<head>\n"
           "<meta charset=\"utf-8\">\n"
           "<title>お知らせ</title>\n"
           "<style>\n"
           "body { font-family: sans-serif; margin: 12px; }\n"
           "h1 { font-size: 18px; border-bottom: 1px solid #888; }\n"
           "li { margin: 6px 0; }\n"
           "</style>\n"
           "</head>\n"
           "<body>\n"
           "<h1>お知らせ</h1>\n"
           "<ul>\n"
           "<li>サーバーは正常に稼働しています。</li>\n"
           "<li>クラウドセーブをご利用の際はサインインしてください。</li>\n"
           "<li>最新情報は<a href=\"https://www.hollowpeak.example/news/\">公式サイト</a>"
           "をご覧ください。</li>\n"
           "</ul>\n"
           "</body>\n"
           "</html>\n";
}

} // namespace refservice
