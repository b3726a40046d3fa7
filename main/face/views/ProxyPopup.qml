// The Proxy setting, opened from the settings card. A password in the setting shows as
// "***", which kept as it is keeps the password in use.
import "../controls"

FieldPopup {
    required property string proxy

    signal proxyChosen(string text)

    title: "Proxy"
    value: proxy
    fieldName: "proxyField"
    useName: "proxyUseButton"
    placeholder: "None: a direct connection"
    note: "Empty for a direct connection, \"system\" for the proxy of your environment "
        + "(http_proxy, https_proxy), or an address such as http://proxy:3128 or "
        + "socks5h://user:password@proxy:1080. A password is not saved."
    onChosen: text => proxyChosen(text)
}
