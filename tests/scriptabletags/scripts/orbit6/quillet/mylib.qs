// Tags and filters that exercise the script objects from inside templates.

// A node whose render function returns whatever it was built with.
function TextNodeScript(text) {
    this.text = text;
    this.render = function (c) { return this.text; };
}

// {% echo ... %}: the tag content, whether `this` was the factory, the item count.
// (Each load runs this file twice, so the global echoFactory is by then a
// newer function object than the one registered.)
function echoFactory(content, parser) {
    var items = AbstractNodeFactory.smartSplit(content);
    var isFactory = typeof this === "function" && this.name === "echoFactory";
    return Node("TextNodeScript", content + "|" + isFactory + "|" + items.length);
}
Library.addFactory("echoFactory", "echo");

// {% shout %}...{% endshout %}: the body, upper-cased.
function ShoutNode() {
    this.render = function (c) { return c.render(this.body).toUpperCase(); };
}
function shoutFactory(content, parser) {
    var node = Node("ShoutNode");
    node.setNodeList("body", parser.parse(node, "endshout"));
    parser.removeNextToken();
    return node;
}
Library.addFactory("shoutFactory", "shout");

// {% children %}...{% endchildren %}: the body nodes, rendered out of order,
// with a non-node in the list.
function ChildrenNode() {
    this.render = function (c) {
        var kids = this.kids;
        return kids.length + ":" + c.render([kids[2], Library, kids[0]]) + "[" + c.render([]) + "]";
    };
}
function childrenFactory(content, parser) {
    var node = Node("ChildrenNode");
    var body = parser.parse(node, ["endchildren"]);
    parser.removeNextToken();
    node.setNodeList("kids", body);
    return node;
}
Library.addFactory("childrenFactory", "children");

// {% tokens %}...{% endtokens %}: the raw tokens up to the closing tag.
function tokensFactory(content, parser) {
    var seen = [];
    while (parser.hasNextToken()) {
        var token = parser.takeNextToken();
        seen.push(typeof token.tokenType + token.tokenType + ":" + token.content);
        if (token.tokenType === 2 && token.content === "endtokens")
            break;
    }
    return Node("TextNodeScript", seen.join(","));
}
Library.addFactory("tokensFactory", "tokens");

// {% skip %}...{% endskip %}: drops everything up to the closing tag.
function skipFactory(content, parser) {
    parser.skipPast("endskip");
    return Node("TextNodeScript", "");
}
Library.addFactory("skipFactory", "skip");

// {% unclosed %}: a body without its closing tag.
function unclosedFactory(content, parser) {
    var node = Node("TextNodeScript", "");
    parser.parse(node, "endunclosed");
    return node;
}
Library.addFactory("unclosedFactory", "unclosed");

// {% show expr %}: what Variable(expr).resolve() hands to scripts.
function ShowNode(name) {
    this.variable = Variable(name);
    this.render = function (c) {
        var value = this.variable.resolve(c);
        if (value !== null && typeof value === "object")
            return "wrapper:" + value.isSafe() + ":" + value.rawString();
        return typeof value + ":" + value;
    };
}
function showFactory(content, parser) {
    return Node("ShowNode", AbstractNodeFactory.smartSplit(content)[1]);
}
Library.addFactory("showFactory", "show");

// {% same a b %}: whether two filter expressions resolve to equal values.
function SameNode(a, b) {
    this.a = FilterExpression(a);
    this.b = FilterExpression(b);
    this.render = function (c) { return this.a.equals(this.b, c) ? "yes" : "no"; };
}
function sameFactory(content, parser) {
    var items = AbstractNodeFactory.smartSplit(content);
    return Node("SameNode", items[1], items[2]);
}
Library.addFactory("sameFactory", "same");

// {% scope %}: a value inserted into an inner scope shadows the outer one.
function ScopeNode() {
    this.render = function (c) {
        c.push();
        c.insert("count", 7);
        var inner = c.lookup("count");
        c.pop();
        return inner + "/" + c.lookup("count");
    };
}
function scopeFactory() { return Node("ScopeNode"); }
Library.addFactory("scopeFactory", "scope");

// {% tmpl %}: a template made and rendered by a script.
function TemplateNode() {
    this.render = function (c) {
        var t = Template("[{{ name }}]", "inner", null);
        return t.nodeList().length + t.render(c);
    };
}
function tmplFactory() { return Node("TemplateNode"); }
Library.addFactory("tmplFactory", "tmpl");

// Render functions that give nothing back.
function SilentNode(how) {
    this.render = function (c) {
        if (how === "error")
            throw new Error("render failed");
        if (how === "string")
            throw "render failed";
        if (how === "recurse")
            return this.render(c);
        return undefined;
    };
}
function silentFactory(content) {
    return Node("SilentNode", AbstractNodeFactory.smartSplit(content)[1]);
}
Library.addFactory("silentFactory", "silent");

// A node whose constructor throws renders nothing.
function BrokenNode() { throw new Error("no node today"); }
function brokenFactory() { return Node("BrokenNode"); }
Library.addFactory("brokenFactory", "broken");

// Factories that do not deliver a node.
function undefinedFactory() { return undefined; }
Library.addFactory("undefinedFactory", "undefinedresult");
function objectFactory() { return { render: function () { return "fake"; } }; }
Library.addFactory("objectFactory", "objectresult");
function libraryFactory() { return Library; }
Library.addFactory("libraryFactory", "libraryresult");
var keptNode = null;
function reusedFactory() {
    if (!keptNode)
        keptNode = Node("TextNodeScript", "once");
    return keptNode;
}
Library.addFactory("reusedFactory", "reused");
function throwingFactory() { throw new Error("bad tag"); }
Library.addFactory("throwingFactory", "throwing");
function throwingStringFactory() { throw "bad tag"; }
Library.addFactory("throwingStringFactory", "throwingstring");
function recursiveFactory(content, parser) { return recursiveFactory(content, parser); }
Library.addFactory("recursiveFactory", "recursive");
Library.addFactory("noSuchFunction", "ghost");

// Scripts must not be able to delete what the library owns.
function DestroyNode(what) {
    this.render = function (c) {
        if (what === "context")
            c.destroy();
        else if (what === "node")
            keptDestroyNode.destroy();
        else if (what === "object")
            c.lookup("obj").destroy();
        else if (what === "safestring")
            Variable("name").resolve(c).destroy();
        return "survived";
    };
}
var keptDestroyNode = null;
function destroyFactory(content, parser) {
    var what = AbstractNodeFactory.smartSplit(content)[1];
    if (what === "library")
        Library.destroy();
    if (what === "factory")
        AbstractNodeFactory.destroy();
    if (what === "functions")
        internalQuilletFunctions.destroy();
    if (what === "parser")
        parser.destroy();
    var node = Node("DestroyNode", what);
    if (what === "node")
        keptDestroyNode = node;
    return node;
}
Library.addFactory("destroyFactory", "destroy");

// {% adopt %}: a script template handed the nodes of another template, which
// is then destroyed; it may keep only its own.
var adopted = null;
function AdoptNode() {
    this.render = function (c) { return "[" + adopted.render(c) + "]"; };
}
function adoptFactory() {
    var other = Template("<{{ name }}>", "other", null);
    adopted = Template("own", "adopted", null);
    adopted.setNodeList(other.nodeList().concat(adopted.nodeList(), adopted.nodeList()));
    other.destroy();
    return Node("AdoptNode");
}
Library.addFactory("adoptFactory", "adopt");

// {% misuse %}: wrapper methods given nothing or the wrong kind of object,
// and a parser wrapper kept past its tag.
var keptParser = null;
function MisuseNode() {
    this.render = function (c) {
        var results = [];
        function attempt(f) {
            try { results.push(String(f())); } catch (e) { results.push("E"); }
        }
        attempt(function () { return Variable("count").resolve(null); });
        attempt(function () { return Variable("count").isTrue(null); });
        attempt(function () { return FilterExpression("count").resolve(null); });
        attempt(function () { return FilterExpression("count").equals(null, c); });
        attempt(function () { return FilterExpression("count").isTrue(Library); });
        attempt(function () { return Template("x", "y", null).render(null); });
        attempt(function () { return mark_safe(5); });
        attempt(function () { return mark_safe(Library); });
        attempt(function () { return c.render(null); });
        attempt(function () { return keptParser.hasNextToken(); });
        attempt(function () { return keptParser.takeNextToken(); });
        attempt(function () { return keptParser.parse(null).length; });
        attempt(function () { return internalQuilletFunctions.ScriptableNodeConstructor(5).render; });
        return results.join(",");
    };
}
function misuseFactory(content, parser) {
    keptParser = parser;
    return Node("MisuseNode");
}
Library.addFactory("misuseFactory", "misuse");

// Filters.
function shoutFilter(input) { return input.rawString().toUpperCase(); }
shoutFilter.filterName = "shout";
Library.addFilter("shoutFilter");

function italicFilter(input) { return mark_safe("<i>" + input.rawString() + "</i>"); }
italicFilter.filterName = "italic";
Library.addFilter("italicFilter");

function sameFilter(input) { return input; }
sameFilter.filterName = "same";
Library.addFilter("sameFilter");

function trustedFilter(input) { return input.rawString(); }
trustedFilter.filterName = "trusted";
trustedFilter.isSafe = true;
Library.addFilter("trustedFilter");

function untrustedFilter(input) { return input.rawString(); }
untrustedFilter.filterName = "untrusted";
untrustedFilter.isSafe = "true";
Library.addFilter("untrustedFilter");

function markTwiceFilter(input) {
    var other = input;
    mark_safe(input);
    return other;
}
markTwiceFilter.filterName = "marktwice";
Library.addFilter("markTwiceFilter");

function describeOne(x) {
    if (x !== null && typeof x === "object" && x.rawString)
        return "wrapper:" + x.rawString();
    if (x !== null && typeof x === "object")
        return "object:" + x.objectName;
    return typeof x + ":" + x;
}
function describeFilter(input) {
    if (Array.isArray(input))
        return input.map(describeOne).join(",");
    return describeOne(input);
}
describeFilter.filterName = "describe";
Library.addFilter("describeFilter");

function withArgFilter(input, arg) { return String(input) + "/" + describeOne(arg); }
withArgFilter.filterName = "witharg";
Library.addFilter("withArgFilter");

function numberFilter() { return 42; }
numberFilter.filterName = "number";
Library.addFilter("numberFilter");

function listFilter() { return ["a", 1]; }
listFilter.filterName = "aslist";
Library.addFilter("listFilter");

function throwingFilter() { throw "no"; }
throwingFilter.filterName = "throwing";
Library.addFilter("throwingFilter");

function destroyingFilter(input) { input.destroy(); return "destroyed"; }
destroyingFilter.filterName = "destroying";
Library.addFilter("destroyingFilter");

function destroyReturnFilter(input, arg) {
    input.destroy();
    if (arg)
        arg.destroy();
    return input;
}
destroyReturnFilter.filterName = "destroyreturn";
Library.addFilter("destroyReturnFilter");

// {% track what %} and {{ x|track }}: every object they make is recorded in
// `tracked`, so that a test can see which of them are still alive. It is
// kept across the runs of this file.
var tracked = tracked || [];
function track(object) {
    tracked.push(object);
    return object;
}
function TrackNode(what) {
    if (what === "factory") {
        this.variable = track(Variable("name"));
        this.expression = track(FilterExpression("count"));
        this.template = track(Template("t", "tracked", null));
        this.safe = track(mark_safe("s"));
        this.helper = track(Node("TextNodeScript", "h"));
    }
    this.render = function (c) {
        if (what === "render") {
            track(Variable("name")).resolve(c);
            track(Variable("name").resolve(c));
            track(mark_safe("r"));
            track(Node("TextNodeScript", "n"));
            track(Template("t", "tracked", null));
        }
        return what;
    };
}
function trackFactory(content, parser) {
    var what = AbstractNodeFactory.smartSplit(content)[1];
    if (what === "parser")
        track(parser);
    var node = Node("TrackNode", what);
    if (what === "failing") {
        track(Variable("name"));
        throw new Error("failed");
    }
    return node;
}
Library.addFactory("trackFactory", "track");
function trackFilter(input) {
    track(Variable("name"));
    return track(mark_safe(input.rawString()));
}
trackFilter.filterName = "track";
Library.addFilter("trackFilter");

// {% setvar name expr %}, {% setsafe name %}, {% setwrapper name %}: what a
// render function inserts into the context outlives the render call.
function SetNode(kind, name, expr) {
    this.variable = Variable(expr || "count");
    this.render = function (c) {
        if (kind === "var")
            c.insert(name, this.variable.resolve(c));
        else if (kind === "safe")
            c.insert(name, mark_safe("<u>"));
        else
            c.insert(name, [this.variable, c, Variable("count"), c.lookup("obj")]);
        return "";
    };
}
function setFactory(content, parser) {
    var items = AbstractNodeFactory.smartSplit(content);
    return Node("SetNode", items[0].substring(3), items[1], items[2]);
}
Library.addFactory("setFactory", "setvar");
Library.addFactory("setFactory", "setsafe");
Library.addFactory("setFactory", "setwrapper");

// {{ x|wraplist }}: a list of wrappers that go when the filter call ends.
function wrapListFilter(input) {
    return [mark_safe("<i>"), input, Variable("count")];
}
wrapListFilter.filterName = "wraplist";
Library.addFilter("wrapListFilter");
