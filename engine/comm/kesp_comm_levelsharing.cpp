// The level-sharing builders: one query per server page, each written on
// the template address (the placeholder host) and sent at once.

#include <string>

#include "engine/comm/kesp_comm.h"
#include "engine/foundation/kesp_sprintf.h"

namespace KComm {

namespace {

// Builds one query per server page and hands it to KCCompatibleSend before returning it. A builder
// makes a tagged query, adds a body or handler if it has one, writes the page and its fields after
// the template address and sends. Sending can finish the query on the spot, so whatever a handler,
// hook or chain needs must be set before that step. Parameters left unnamed in a builder do not
// reach the query. The value below is shared by the listing and search builders, which send it as
// the ignore field.
int64_t gIgnoreFilter = 0;

// A signed 64-bit value in decimal.
String Decimal(int64_t value) { return String(std::to_string(value).c_str()); }

// Steps 1 and 2 of every builder: a new query with its user data and tag.
template <class F>
QueryRef Make(F* tag, void* userData) {
    QueryRef query(new MarrowickQuery);
    query->mUserData = userData;
    // The tag is made from the builder's own function, so a server hook or handler can tell which
    // builder a query came from without parsing its URL.
    query->mBuilder = TagOf(tag);
    return query;
}

// The template address followed by the page text, sent.
QueryRef Send(QueryRef query, const String& page) {
    query->mURL = String(kTemplateURL) + page;
    // A local hook that accepts the query, or the placeholder host, finishes it inside this call,
    // so the query returned may already be done.
    KCCompatibleSend(query);
    return query;
}

// For pages that take no fields: the name is used as plain text, not as a Sprintf format.
template <class F>
QueryRef Page(F* tag, void* userData, const char* page) {
    return Send(Make(tag, userData), String(page));
}

// Builds the part shared by the hot, star and random lists. Page "gethotlevels.jsp" with start 0,
// count 20, filter 3 and an ignore filter of 0 gives
// "gethotlevels.jsp?start=0&count=20&filter=3&ignore=0". The filters go in as decimal text because
// they are 64 bits wide and %d takes an int.
String Listing(const char* page, int start, int count, int64_t filter) {
    return Sprintf("%s?start=%d&count=%d&filter=%s&ignore=%s", page, start, count, Decimal(filter),
                   Decimal(gIgnoreFilter));
}

// Appends the numbers separated by commas, with none before the first: 4, 9 and 12 after
// "getlevelstats.jsp?ids=" give "getlevelstats.jsp?ids=4,9,12". An empty array leaves the field
// empty. The page text must already end with the field name and equals sign.
String Ids(const char* page, Array<int>& ids) {
    String url(page);
    for (int i = 0; i < ids.mSize; ++i) url += Sprintf("%s%d", i == 0 ? "" : ",", ids[i]);
    return url;
}

}  // namespace

// Affects queries built from now on; a URL already written keeps the old value.
void SetIgnoreFilter(int64_t filter) {
    KCThreadLock();
    gIgnoreFilter = filter;
    KCThreadUnlock();
}

void Plazaro_SetIgnoreFilter(int64_t filter) { SetIgnoreFilter(filter); }

int64_t GetIgnoreFilter() { return gIgnoreFilter; }

// FinishQuery asks this before it sends the preview. "ok" passes, while "OK 12", an empty reply or
// a null query fails, and the preview is then marked done without being sent.
bool PZUploadCallback(MarrowickQuery* finished, MarrowickQuery*) {
    return finished && finished->mResult.ToString(-1).CompareI("OK") == 0;
}

QueryRef LevelSharing_GetTags(void* userData) { return Page(&LevelSharing_GetTags, userData, "gettags.jsp"); }

QueryRef LevelSharing_Login(String, String, void* userData) { return Page(&LevelSharing_Login, userData, "login.jsp"); }

// Both values are URL-encoded, so an ampersand or equals sign in a name or password cannot start
// another field.
QueryRef LevelSharing_Hello(String username, String password, String, void* userData) {
    return Send(Make(&LevelSharing_Hello, userData),
                Sprintf("hello.jsp?username=%s&password=%s", username.GetURLEncode(), password.GetURLEncode()));
}

QueryRef ClearCommand(String, String, void* userData) { return Page(&ClearCommand, userData, "clearcommand.jsp"); }

QueryRef LevelSharing_GetLevels(int, int, int64_t, void* userData) {
    return Page(&LevelSharing_GetLevels, userData, "getlevels.jsp");
}

// Writes its fields directly instead of using Listing, because since comes ahead of start and
// Listing puts the question mark right before start.
QueryRef LevelSharing_GetNewLevels(String since, int start, int count, int64_t filter, void* userData) {
    return Send(Make(&LevelSharing_GetNewLevels, userData),
                Sprintf("getnewlevels.jsp?since=%s&start=%d&count=%d&filter=%s&ignore=%s", since.GetURLEncode(), start,
                        count, Decimal(filter), Decimal(gIgnoreFilter)));
}

QueryRef LevelSharing_GetHotLevels(int start, int count, int64_t filter, void* userData) {
    return Send(Make(&LevelSharing_GetHotLevels, userData), Listing("gethotlevels.jsp", start, count, filter));
}

QueryRef LevelSharing_GetStarLevels(int start, int count, int64_t filter, void* userData) {
    return Send(Make(&LevelSharing_GetStarLevels, userData), Listing("getstarlevels.jsp", start, count, filter));
}

QueryRef LevelSharing_GetRandomLevels(int start, int count, int64_t filter, void* userData) {
    return Send(Make(&LevelSharing_GetRandomLevels, userData), Listing("getrandomlevels.jsp", start, count, filter));
}

// The flag newest travels as 1 or 0, and name and author are encoded, so they may hold spaces or
// separators.
QueryRef LevelSharing_SearchLevels(String name, String author, bool newest, int start, int count, int64_t filter,
                                   void* userData) {
    return Send(Make(&LevelSharing_SearchLevels, userData),
                Sprintf("searchlevels.jsp?name=%s&author=%s&newest=%d&start=%d&count=%d&filter=%s&ignore=%s",
                        name.GetURLEncode(), author.GetURLEncode(), newest ? 1 : 0, start, count, Decimal(filter),
                        Decimal(gIgnoreFilter)));
}

QueryRef LevelSharing_GetComments(int id, void* userData) {
    return Send(Make(&LevelSharing_GetComments, userData), Sprintf("getcomments.jsp?id=%d", id));
}

QueryRef LevelSharing_DownloadLevel(int id, void* userData) {
    return Send(Make(&LevelSharing_DownloadLevel, userData), Sprintf("downloadlevel.jsp?id=%d", id));
}

QueryRef LevelSharing_DownloadLevelInfo(int id, void* userData) {
    return Send(Make(&LevelSharing_DownloadLevel, userData), Sprintf("downloadlevelinfo.jsp?id=%d", id));
}

QueryRef LevelSharing_DownloadLevelPreview(int id, void* userData) {
    return Send(Make(&LevelSharing_DownloadLevelPreview, userData), Sprintf("downloadlevelpreview.jsp?id=%d", id));
}

// Uploads the level and, once the server has accepted it, the preview. Both queries carry the same
// user data and tag. The caller gets the first one; the preview is reached through its mNext.
QueryRef LevelSharing_UploadLevel(String, String, String, int64_t, IOBuffer& level, IOBuffer& preview, String,
                                  void* userData) {
    QueryRef first = Make(&LevelSharing_UploadLevel, userData);
    // The address is written by hand here and for the preview, because Send would dispatch each
    // query before the chain is linked.
    first->mURL = String(kTemplateURL) + "uploadlevel.jsp";
    first->mPost.Copy(&level);
    QueryRef second = Make(&LevelSharing_UploadLevel, userData);
    second->mURL = String(kTemplateURL) + "uploadlevelpreview.jsp";
    second->mPost.Copy(&preview);
    // The link and the test must be in place before the send: the first query may finish inside
    // it, and FinishQuery reads both at that moment. Without the test, the preview would follow
    // whatever the server replied.
    first->mNext = second;
    first->mChainTest = PZUploadCallback;
    KCCompatibleSend(first);
    return first;
}

// A single query with no chain. It carries the tag of LevelSharing_UploadLevel, so mBuilder alone
// does not tell the two kinds of upload apart.
QueryRef LevelSharing_UploadLevelNoPreview(String, String, String, int64_t, IOBuffer& level, String, void* userData) {
    QueryRef query = Make(&LevelSharing_UploadLevel, userData);
    query->mPost.Copy(&level);
    return Send(query, String("uploadlevelnopreview.jsp"));
}

QueryRef LevelSharing_Publish(String name, int64_t tags, int replaces, String level, String recording, void* userData) {
    // Keeps the low 31 bits, so the value fits a non-negative int for %d. Tags of 0x80000005 are
    // sent as 5; bit 31 and above are dropped.
    int low = static_cast<int>(tags & 0x7FFFFFFF);
    return Send(Make(&LevelSharing_Publish, userData),
                Sprintf("publishlevel.jsp?name=%s&tags=%d&replaces=%d&level=%s&recording=%s", name.GetURLEncode(), low,
                        replaces, level.GetURLEncode(), recording.GetURLEncode()));
}

QueryRef LevelSharing_PlayedLevel(int id, void* userData) {
    return Send(Make(&LevelSharing_PlayedLevel, userData), Sprintf("playedlevel.jsp?id=%d", id));
}

QueryRef LevelSharing_WonLevel(int id, void* userData) {
    return Send(Make(&LevelSharing_WonLevel, userData), Sprintf("wonlevel.jsp?id=%d", id));
}

// Only the list of ids goes into the request; the page differs from that of
// LevelSharing_GetLevelStats, but the id format is the same.
QueryRef LevelSharing_GetLocalStats(String, String, Array<int>& ids, void* userData) {
    return Send(Make(&LevelSharing_GetLocalStats, userData), Ids("getlocalstats.jsp?ids=", ids));
}

QueryRef LevelSharing_GetLevelStats(Array<int>& ids, void* userData) {
    return Send(Make(&LevelSharing_GetLevelStats, userData), Ids("getlevelstats.jsp?ids=", ids));
}

QueryRef LevelSharing_Vote(int id, int vote, void* userData) {
    return Send(Make(&LevelSharing_Vote, userData), Sprintf("vote.jsp?id=%d&vote=%d", id, vote));
}

// The comment is free text, so it is encoded to stay within its one field.
QueryRef LevelSharing_Comment(String, String, int id, String comment, void* userData) {
    return Send(Make(&LevelSharing_Comment, userData),
                Sprintf("comment.jsp?id=%d&comment=%s", id, comment.GetURLEncode()));
}

QueryRef LevelSharing_DeleteLevel(String, String, int id, void* userData) {
    return Send(Make(&LevelSharing_DeleteLevel, userData), Sprintf("deletelevel.jsp?id=%d", id));
}

QueryRef LevelSharing_Recover(String username, void* userData) {
    return Send(Make(&LevelSharing_Recover, userData),
                Sprintf("recoveraccount.jsp?username=%s", username.GetURLEncode()));
}

QueryRef LevelSharing_SendActivation(String, void* userData) {
    return Page(&LevelSharing_SendActivation, userData, "sendactivation.jsp");
}

// The flag claim is sent as 1 or 0 after the three encoded text fields.
QueryRef LevelSharing_CreateAccount(String username, String password, String email, bool claim, void* userData) {
    return Send(Make(&LevelSharing_CreateAccount, userData),
                Sprintf("createaccount.jsp?username=%s&password=%s&email=%s&claim=%d", username.GetURLEncode(),
                        password.GetURLEncode(), email.GetURLEncode(), claim ? 1 : 0));
}

// The request is encoded but the suffix is appended as it stands, so it can add fields: "top" with
// "&x=1" gives "serve.jsp?request=top&x=1". Callers must encode the values inside the suffix
// themselves.
QueryRef LevelSharing_Serve(String, String, String request, String suffix, void* userData) {
    return Send(Make(&LevelSharing_Serve, userData),
                Sprintf("serve.jsp?request=%s%s", request.GetURLEncode(), String(suffix.c())));
}

QueryRef LevelSharing_Boost(String, String, int, char, String, void* userData) {
    return Page(&LevelSharing_Boost, userData, "boostlevel.jsp");
}

QueryRef GetGUID(String, void* userData) { return Page(&GetGUID, userData, "getguid.jsp"); }

// The reason is encoded like other free text; the id is a plain number and needs no encoding.
QueryRef LevelSharing_ReportAbuse(int id, String reason, void* userData) {
    return Send(Make(&LevelSharing_ReportAbuse, userData),
                Sprintf("reportabuse.jsp?id=%d&reason=%s", id, reason.GetURLEncode()));
}

QueryRef Log(String, void* userData) { return Page(&Log, userData, "log.jsp"); }

QueryRef SendData(IOBuffer& data, String, String, void* userData) {
    QueryRef query = Make(&SendData, userData);
    // The body has to be in mPost before Send, because a server hook receives the query during
    // that call.
    query->mPost.Copy(&data);
    return Send(query, String("senddata.jsp"));
}

QueryRef ReportDeviceID(String, void* userData) { return Page(&ReportDeviceID, userData, "reportdeviceid.jsp"); }

QueryRef Ping(std::function<void(QueryRef)> onFinish) {
    QueryRef query = Make(&Ping, nullptr);
    // Set before Send, since the ping may finish inside it; a handler attached to the returned
    // query could come too late to be called.
    query->mOnFinish = std::move(onFinish);
    return Send(query, String("ping.jsp"));
}

}  // namespace KComm
