# Converts every .html file in this folder into a .txt file beside it,
# then counts the failures and the inputs cut at the size limit.
$failed = 0
$truncated = 0
foreach ($page in Get-ChildItem -File -Filter *.html) {
    $text = [IO.Path]::ChangeExtension($page.FullName, 'txt')
    $messages = plainwrit $page.FullName $text 2>&1 |
        Where-Object { $_ -is [Management.Automation.ErrorRecord] }
    if ($LASTEXITCODE -ne 0) {
        $failed++
    } elseif ($messages) {
        $truncated++
    }
    foreach ($line in $messages) { "$line" }
}
"$failed failed, $truncated truncated"
