<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AccountPage</name>
    <message>
        <source>确定注销当前账户吗?</source>
        <translation>Sign out of this account?</translation>
    </message>
    <message>
        <source>注销确认</source>
        <translation>Confirm sign-out</translation>
    </message>
    <message>
        <source>当前已是最新版本</source>
        <translation>Up to date</translation>
    </message>
    <message>
        <source>当前已是最新版本。</source>
        <translation>You have the latest version.</translation>
    </message>
    <message>
        <source>本地版本是 %1，最新版本是 %2，是否前往下载更新？</source>
        <translation>This is version %1; the latest version is %2. Go to the download page?</translation>
    </message>
    <message>
        <source>是否更新</source>
        <translation>Update available</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>暂不更新</source>
        <translation>Not now</translation>
    </message>
    <message>
        <source>服务网站二维码</source>
        <translation>QR code of the service website</translation>
    </message>
</context>
<context>
    <name>AddDomainPage</name>
    <message>
        <source>请输入欲添加的域名</source>
        <translation>Enter the domains to add</translation>
    </message>
    <message>
        <source>开始批量添加域名...</source>
        <translation>Adding domains...</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>不是有效的国际化域名</source>
        <translation>is not a valid internationalized domain name</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>Succeeded</translation>
    </message>
    <message>
        <source>处理结束。</source>
        <translation>Done.</translation>
    </message>
    <message>
        <source>分组选择</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>检查生效 - 添加域名</source>
        <translation>Check live - added domains</translation>
    </message>
</context>
<context>
    <name>BatchPage</name>
    <message>
        <source>请点击‘新增解析’按钮</source>
        <translation>Click &quot;Add row&quot; first</translation>
    </message>
    <message>
        <source>请点击‘新增修改’按钮</source>
        <translation>Click &quot;Add row&quot; first</translation>
    </message>
    <message>
        <source>请点击‘新增删除’按钮</source>
        <translation>Click &quot;Add row&quot; first</translation>
    </message>
    <message>
        <source>请输入欲操作的域名</source>
        <translation>Enter the domains to work on</translation>
    </message>
    <message>
        <source>找不到域名 %1</source>
        <translation>Domain %1 not found</translation>
    </message>
    <message>
        <source>检查生效 - 批量作业</source>
        <translation>Check live - batch job</translation>
    </message>
</context>
<context>
    <name>BatchRowGrid</name>
    <message>
        <source>旧记录</source>
        <translation>Old record</translation>
    </message>
    <message>
        <source>新记录</source>
        <translation>New record</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>请输入记录值</source>
        <translation>Enter the record value</translation>
    </message>
    <message>
        <source>请输入欲查找的记录值</source>
        <translation>Enter the record value to find</translation>
    </message>
    <message>
        <source>请输入欲删除的记录值</source>
        <translation>Enter the record value to delete</translation>
    </message>
    <message>
        <source>主机记录</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>记录类型</source>
        <translation>Record type</translation>
    </message>
    <message>
        <source>线路</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>记录值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>MX 优先级</source>
        <translation>MX priority</translation>
    </message>
    <message>
        <source>TTL</source>
        <translation>TTL</translation>
    </message>
    <message>
        <source>取消此行</source>
        <translation>Remove this row</translation>
    </message>
</context>
<context>
    <name>BusyOverlay</name>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>请稍候...</source>
        <translation>Please wait...</translation>
    </message>
</context>
<context>
    <name>ChangeJournal</name>
    <message>
        <source>已按服务器上的现状确认</source>
        <translation>Settled by what the service holds</translation>
    </message>
</context>
<context>
    <name>CrashHandler</name>
    <message>
        <source>程序崩溃 ：（</source>
        <translation>Zonary crashed :(</translation>
    </message>
    <message>
        <source>&lt;FONT size=4&gt;&lt;div&gt;&lt;b&gt;对于发生的错误，表示诚挚的歉意&lt;/b&gt;&lt;br/&gt;&lt;/div&gt;</source>
        <translation>&lt;FONT size=4&gt;&lt;div&gt;&lt;b&gt;We are sorry: Zonary ran into an error it could not recover from.&lt;/b&gt;&lt;br/&gt;&lt;/div&gt;</translation>
    </message>
    <message>
        <source>&lt;div&gt;错误代码：%1&lt;/div&gt;&lt;div&gt;&lt;/div&gt;&lt;/FONT&gt;</source>
        <translation>&lt;div&gt;Error code: %1&lt;/div&gt;&lt;div&gt;&lt;/div&gt;&lt;/FONT&gt;</translation>
    </message>
</context>
<context>
    <name>DomainListPage</name>
    <message>
        <source> 点击解锁</source>
        <translation> Click to unlock</translation>
    </message>
    <message>
        <source> 点击锁定</source>
        <translation> Click to lock</translation>
    </message>
    <message>
        <source> 点击启用</source>
        <translation> Click to enable</translation>
    </message>
    <message>
        <source> 点击暂停</source>
        <translation> Click to pause</translation>
    </message>
    <message>
        <source>全部域名</source>
        <translation>All domains</translation>
    </message>
    <message>
        <source> 点击删除</source>
        <translation> Click to delete</translation>
    </message>
    <message>
        <source>以下域名操作失败：</source>
        <translation>The action failed for these domains:</translation>
    </message>
    <message>
        <source>&lt;br/&gt;该域名锁定中,请先解锁</source>
        <translation>&lt;br/&gt;This domain is locked. Unlock it first.</translation>
    </message>
    <message>
        <source>锁定中</source>
        <translation>Locked</translation>
    </message>
    <message>
        <source>解锁成功</source>
        <translation>Unlocked</translation>
    </message>
    <message>
        <source>锁定成功</source>
        <translation>Locked</translation>
    </message>
    <message>
        <source>解锁失败 </source>
        <translation>Could not unlock: </translation>
    </message>
    <message>
        <source>锁定失败 </source>
        <translation>Could not lock: </translation>
    </message>
    <message>
        <source>&lt;br/&gt;确定暂停该域名吗？</source>
        <translation>&lt;br/&gt;Pause this domain?</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>启用成功</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>暂停成功</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>启用失败 </source>
        <translation>Could not enable: </translation>
    </message>
    <message>
        <source>暂停失败 </source>
        <translation>Could not pause: </translation>
    </message>
    <message>
        <source>是否删除域名及对应解析？
</source>
        <translation>Delete the domain and all its records?
</translation>
    </message>
    <message>
        <source>是否删除</source>
        <translation>Delete?</translation>
    </message>
    <message>
        <source>删除成功</source>
        <translation>Deleted</translation>
    </message>
    <message>
        <source>当前页内容较多,是否全部加载?</source>
        <translation>This page holds many entries. Load them all?</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>请勾选欲操作的域名</source>
        <translation>Select the domains to work on</translation>
    </message>
    <message>
        <source> 暂停成功</source>
        <translation> paused</translation>
    </message>
    <message>
        <source> 启用成功</source>
        <translation> enabled</translation>
    </message>
    <message>
        <source>域名锁定中 </source>
        <translation>Domain is locked: </translation>
    </message>
    <message>
        <source>操作成功</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>部分操作失败</source>
        <translation>Some actions failed</translation>
    </message>
    <message>
        <source>请勾选欲删除的域名</source>
        <translation>Select the domains to delete</translation>
    </message>
    <message>
        <source>确定要删除 %1 个域名吗?</source>
        <translation>Delete %1 domain(s)?</translation>
    </message>
    <message>
        <source>批量删除失败,原因:</source>
        <translation>Bulk delete failed: </translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>批量删除成功</source>
        <translation>Deleted</translation>
    </message>
    <message>
        <source>已刷新，%1个域名</source>
        <translation>Reloaded, %1 domain(s)</translation>
    </message>
    <message>
        <source>解锁 %1</source>
        <translation>Unlock %1</translation>
    </message>
    <message>
        <source>锁定 %1</source>
        <translation>Lock %1</translation>
    </message>
    <message>
        <source>启用 %1</source>
        <translation>Start %1</translation>
    </message>
    <message>
        <source>暂停 %1</source>
        <translation>Pause %1</translation>
    </message>
    <message>
        <source>已暂停</source>
        <translation>paused</translation>
    </message>
    <message>
        <source>已启用</source>
        <translation>running</translation>
    </message>
    <message>
        <source>已锁定</source>
        <translation>locked</translation>
    </message>
    <message>
        <source>未锁定</source>
        <translation>unlocked</translation>
    </message>
    <message>
        <source>打开此域名的解析记录</source>
        <translation>Opens this domain&apos;s records</translation>
    </message>
    <message>
        <source>选择 %1</source>
        <translation>Select %1</translation>
    </message>
    <message>
        <source>删除 %1</source>
        <translation>Delete %1</translation>
    </message>
</context>
<context>
    <name>GroupEditor</name>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>关闭分组</source>
        <translation>Close groups</translation>
    </message>
    <message>
        <source>排序：</source>
        <translation>Order:</translation>
    </message>
    <message>
        <source>分组名称</source>
        <translation>Group name</translation>
    </message>
    <message>
        <source>域名数：</source>
        <translation>Domains: </translation>
    </message>
    <message>
        <source>域名数：888</source>
        <translation>Domains: 888</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>新增组名</source>
        <translation>New group name</translation>
    </message>
    <message>
        <source>新增分组</source>
        <translation>Add group</translation>
    </message>
    <message>
        <source>分组名长度超过系统限制(9)</source>
        <translation>The group name is too long (at most 9 characters)</translation>
    </message>
    <message>
        <source>保存失败:</source>
        <translation>Could not save: </translation>
    </message>
    <message>
        <source>保存成功</source>
        <translation>Saved</translation>
    </message>
    <message>
        <source>是否确定删除分组?
</source>
        <translation>Delete this group?
</translation>
    </message>
    <message>
        <source>是否删除</source>
        <translation>Delete?</translation>
    </message>
    <message>
        <source>删除失败:</source>
        <translation>Could not delete: </translation>
    </message>
    <message>
        <source>删除成功</source>
        <translation>Deleted</translation>
    </message>
    <message>
        <source>请输入欲新增的分组名</source>
        <translation>Enter a name for the new group</translation>
    </message>
    <message>
        <source>新增失败</source>
        <translation>Could not add the group: </translation>
    </message>
    <message>
        <source> 新增成功!</source>
        <translation> added</translation>
    </message>
    <message>
        <source>是否保存对分组名称的修改？</source>
        <translation>Save the changes to the group names?</translation>
    </message>
    <message>
        <source>不保存</source>
        <translation>Don&apos;t save</translation>
    </message>
    <message>
        <source>分组 %1</source>
        <translation>Group %1</translation>
    </message>
    <message>
        <source>排序</source>
        <translation>Order</translation>
    </message>
    <message>
        <source>删除分组 %1</source>
        <translation>Delete group %1</translation>
    </message>
    <message>
        <source>新分组的排序</source>
        <translation>New group&apos;s order</translation>
    </message>
</context>
<context>
    <name>GroupPage</name>
    <message>
        <source>全部域名 (%1)</source>
        <translation>All domains (%1)</translation>
    </message>
    <message>
        <source>切换分组</source>
        <translation>Move to group</translation>
    </message>
    <message>
        <source>移出分组</source>
        <translation>Remove from group</translation>
    </message>
    <message>
        <source>请勾选欲更改分组的域名</source>
        <translation>Select the domains to move</translation>
    </message>
    <message>
        <source> 操作成功</source>
        <translation> done</translation>
    </message>
</context>
<context>
    <name>HistoryPage</name>
    <message>
        <source>添加记录</source>
        <translation>Add record</translation>
    </message>
    <message>
        <source>修改记录</source>
        <translation>Modify record</translation>
    </message>
    <message>
        <source>删除记录</source>
        <translation>Delete record</translation>
    </message>
    <message>
        <source>暂停记录</source>
        <translation>Pause record</translation>
    </message>
    <message>
        <source>启用记录</source>
        <translation>Enable record</translation>
    </message>
    <message>
        <source>添加域名</source>
        <translation>Add domain</translation>
    </message>
    <message>
        <source>删除域名</source>
        <translation>Delete domain</translation>
    </message>
    <message>
        <source>暂停域名</source>
        <translation>Pause domain</translation>
    </message>
    <message>
        <source>启用域名</source>
        <translation>Enable domain</translation>
    </message>
    <message>
        <source>锁定域名</source>
        <translation>Lock domain</translation>
    </message>
    <message>
        <source>解锁域名</source>
        <translation>Unlock domain</translation>
    </message>
    <message>
        <source>移动分组</source>
        <translation>Move to group</translation>
    </message>
    <message>
        <source>新建分组</source>
        <translation>Create group</translation>
    </message>
    <message>
        <source>修改分组</source>
        <translation>Rename group</translation>
    </message>
    <message>
        <source>删除分组</source>
        <translation>Delete group</translation>
    </message>
    <message>
        <source>未确定</source>
        <translation>In doubt</translation>
    </message>
    <message>
        <source>已完成</source>
        <translation>Applied</translation>
    </message>
    <message>
        <source>被拒绝</source>
        <translation>Refused</translation>
    </message>
    <message>
        <source>未生效</source>
        <translation>Not applied</translation>
    </message>
    <message>
        <source>按域名筛选</source>
        <translation>Filter by domain</translation>
    </message>
    <message>
        <source>按批次筛选</source>
        <translation>Filter by run</translation>
    </message>
    <message>
        <source>按结果筛选</source>
        <translation>Filter by outcome</translation>
    </message>
    <message>
        <source>全部结果</source>
        <translation>All outcomes</translation>
    </message>
    <message>
        <source>搜索主机记录或记录值</source>
        <translation>Search host or value</translation>
    </message>
    <message>
        <source>变更历史</source>
        <translation>History</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>域名</source>
        <translation>Domain</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>变更前 → 变更后</source>
        <translation>Before → after</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Outcome</translation>
    </message>
    <message>
        <source>批次</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>刷新并确认</source>
        <translation>Reload and settle</translation>
    </message>
    <message>
        <source>撤销所选</source>
        <translation>Undo selected</translation>
    </message>
    <message>
        <source>撤销整批</source>
        <translation>Undo whole run</translation>
    </message>
    <message>
        <source>恢复已删除的记录</source>
        <translation>Restore deleted records</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>撤销结果</source>
        <translation>Undo results</translation>
    </message>
    <message>
        <source>变更日志未打开</source>
        <translation>The change journal is not open</translation>
    </message>
    <message>
        <source>共 %1 条</source>
        <translation>%1 entries</translation>
    </message>
    <message>
        <source>（撤销）</source>
        <translation> (undo)</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>Succeeded</translation>
    </message>
    <message>
        <source>未撤销</source>
        <translation>Not undone</translation>
    </message>
    <message>
        <source>撤销完成：%1 成功，%2 未撤销</source>
        <translation>Undo finished: %1 undone, %2 not undone</translation>
    </message>
    <message>
        <source>请先选择一条记录</source>
        <translation>Select an entry first</translation>
    </message>
    <message>
        <source>确定撤销所选的变更吗？</source>
        <translation>Undo the selected change?</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>撤销所选的变更</source>
        <translation>Undoing the selected change</translation>
    </message>
    <message>
        <source>所选的变更不属于任何批次</source>
        <translation>The selected change belongs to no run</translation>
    </message>
    <message>
        <source>确定撤销整批 %1 的 %2 项变更吗？</source>
        <translation>Undo all %2 changes of run %1?</translation>
    </message>
    <message>
        <source>撤销整批 %1</source>
        <translation>Undoing run %1</translation>
    </message>
    <message>
        <source>请先在“按域名筛选”中填写域名</source>
        <translation>Enter a domain under &quot;Filter by domain&quot; first</translation>
    </message>
    <message>
        <source>已删除的记录</source>
        <translation>Deleted records</translation>
    </message>
    <message>
        <source>恢复</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>导出变更历史</source>
        <translation>Export history</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>JSON 文件 (*.json)</source>
        <translation>JSON files (*.json)</translation>
    </message>
    <message>
        <source>导出失败：</source>
        <translation>Could not export: </translation>
    </message>
    <message>
        <source>已导出 %1 条</source>
        <translation>Exported %1 entries</translation>
    </message>
</context>
<context>
    <name>JournalUndo</name>
    <message>
        <source>已暂停</source>
        <translation>paused</translation>
    </message>
    <message>
        <source>结果未确定，请先刷新再撤销</source>
        <translation>The outcome is in doubt; reload first, then undo</translation>
    </message>
    <message>
        <source>该操作未生效，无需撤销</source>
        <translation>This change was not applied; nothing to undo</translation>
    </message>
    <message>
        <source>域名已不在列表中</source>
        <translation>The domain is no longer in the list</translation>
    </message>
    <message>
        <source>记录在此后已被修改，未撤销</source>
        <translation>The record has changed since; not undone</translation>
    </message>
    <message>
        <source>记录已不存在，未撤销</source>
        <translation>The record no longer exists; not undone</translation>
    </message>
    <message>
        <source>撤销失败：</source>
        <translation>Undo failed: </translation>
    </message>
    <message>
        <source>没有删除前的记录，无法恢复</source>
        <translation>The record before the deletion is not known; cannot restore</translation>
    </message>
    <message>
        <source>相同的记录已存在，未撤销</source>
        <translation>The same record exists already; not undone</translation>
    </message>
    <message>
        <source>已恢复</source>
        <translation>Restored</translation>
    </message>
    <message>
        <source>已删除</source>
        <translation>Deleted</translation>
    </message>
    <message>
        <source>已启用</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>没有修改前的记录，无法撤销</source>
        <translation>The record before the change is not known; cannot undo</translation>
    </message>
    <message>
        <source>已改回</source>
        <translation>Changed back</translation>
    </message>
    <message>
        <source>域名在此后已被修改，未撤销</source>
        <translation>The domain has changed since; not undone</translation>
    </message>
    <message>
        <source>域名已存在，未撤销</source>
        <translation>The domain exists already; not undone</translation>
    </message>
    <message>
        <source>已重新添加（其记录未恢复）</source>
        <translation>Added again (its records are not restored)</translation>
    </message>
    <message>
        <source>域名已不存在，未撤销</source>
        <translation>The domain no longer exists; not undone</translation>
    </message>
    <message>
        <source>已解锁</source>
        <translation>Unlocked</translation>
    </message>
    <message>
        <source>已锁定</source>
        <translation>Locked</translation>
    </message>
    <message>
        <source>已移回原分组</source>
        <translation>Moved back to its group</translation>
    </message>
    <message>
        <source>已重新创建</source>
        <translation>Created again</translation>
    </message>
    <message>
        <source>分组已不存在，未撤销</source>
        <translation>The group no longer exists; not undone</translation>
    </message>
    <message>
        <source>分组在此后已被修改，未撤销</source>
        <translation>The group has changed since; not undone</translation>
    </message>
</context>
<context>
    <name>LineMenu</name>
    <message>
        <source>升级更高服务版本，获取更多智能解析线路</source>
        <translation>Upgrade your plan for more resolution lines</translation>
    </message>
    <message>
        <source>%1的子线路</source>
        <translation>Sub-lines of %1</translation>
    </message>
</context>
<context>
    <name>LiveCheck</name>
    <message>
        <source>无此记录</source>
        <translation>No such record</translation>
    </message>
    <message>
        <source>检查中</source>
        <translation>Checking</translation>
    </message>
    <message>
        <source>已生效</source>
        <translation>Live</translation>
    </message>
    <message>
        <source>尚未生效</source>
        <translation>Not yet</translation>
    </message>
    <message>
        <source>不一致</source>
        <translation>Different</translation>
    </message>
    <message>
        <source>无法连接</source>
        <translation>Unreachable</translation>
    </message>
</context>
<context>
    <name>LiveCheckActions</name>
    <message>
        <source>检查生效 - %1</source>
        <translation>Check live - %1</translation>
    </message>
    <message>
        <source>没有需要检查的记录</source>
        <translation>There are no records to check</translation>
    </message>
</context>
<context>
    <name>LiveCheckDialog</name>
    <message>
        <source>检查状态</source>
        <translation>Check status</translation>
    </message>
    <message>
        <source>%v / %m 秒</source>
        <translation>%v / %m s</translation>
    </message>
    <message>
        <source>检查进度</source>
        <translation>Check progress</translation>
    </message>
    <message>
        <source>各服务器的检查结果</source>
        <translation>Results per server</translation>
    </message>
    <message>
        <source>重新检查</source>
        <translation>Check again</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>记录</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>（应已不再解析）</source>
        <translation> (should no longer resolve)</translation>
    </message>
    <message>
        <source>（%1）</source>
        <translation> (%1)</translation>
    </message>
    <message>
        <source>（看到：%1）</source>
        <translation> (seen: %1)</translation>
    </message>
    <message>
        <source>正在查找权威服务器…</source>
        <translation>Looking up the authoritative servers…</translation>
    </message>
    <message>
        <source>第 %1 次查询，已用 %2 秒；每 2 秒再查一次，最多 60 秒。</source>
        <translation>Query %1, %2 s so far; asking again every 2 s for up to 60 s.</translation>
    </message>
    <message>
        <source>全部已生效：%1 台服务器都按预期解析。</source>
        <translation>All live: %1 servers answer as intended.</translation>
    </message>
    <message>
        <source>没有可查询的权威服务器。</source>
        <translation>There is no authoritative server to ask.</translation>
    </message>
    <message>
        <source>已查询 60 秒，仍有记录未按预期解析。</source>
        <translation>Asked for 60 s; some records still do not resolve as intended.</translation>
    </message>
    <message>
        <source>已停止。</source>
        <translation>Stopped.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Zonary</source>
        <translation>Zonary</translation>
    </message>
    <message>
        <source>账号登录</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>请输入您的邮箱</source>
        <translation>E-mail address</translation>
    </message>
    <message>
        <source>请输入您的密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>登  录</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>记住密码</source>
        <translation>Remember me</translation>
    </message>
    <message>
        <source>注 册</source>
        <translation>Join</translation>
    </message>
    <message>
        <source>忘记密码?</source>
        <translation>Forgot?</translation>
    </message>
    <message>
        <source>微信登录</source>
        <translation>WeChat sign-in</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Loading...</translation>
    </message>
    <message>
        <source>没有可用的系统钥匙串，密码已加密保存在仅您可读的设置文件中。</source>
        <translation>No system keyring is available. The password is stored encrypted in a settings file only you can read.</translation>
    </message>
    <message>
        <source>微信扫码登录无法记住密码</source>
        <translation>A WeChat sign-in cannot remember a password</translation>
    </message>
    <message>
        <source>当前设备(%1)已提交,但仍未开启授权,请前往web端开启。是否打开网页？</source>
        <translation>This computer (%1) has been registered but not yet approved. Approve it on the website. Open the website now?</translation>
    </message>
    <message>
        <source>该账户未开启API Key,请前往web端开启。是否打开网页？</source>
        <translation>API access is not enabled for this account. Enable it on the website. Open the website now?</translation>
    </message>
    <message>
        <source>加载中...</source>
        <translation>Loading...</translation>
    </message>
    <message>
        <source>请使用微信扫描二维码</source>
        <translation>Scan the QR code with WeChat</translation>
    </message>
    <message>
        <source>二维码已过期，请点击二维码以刷新</source>
        <translation>The QR code has expired. Click it for a new one</translation>
    </message>
    <message>
        <source>您已取消此次登录。可再次扫描登录。</source>
        <translation>You cancelled this sign-in. Scan again to sign in.</translation>
    </message>
    <message>
        <source>扫描成功！请在微信中点击“确认登录”即可登录</source>
        <translation>Scanned! Tap &quot;Confirm sign-in&quot; in WeChat to sign in</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>最小化</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>Zonary 网站</source>
        <translation>Zonary web site</translation>
    </message>
    <message>
        <source>在浏览器中打开服务网站</source>
        <translation>Opens the service&apos;s web site in the browser</translation>
    </message>
    <message>
        <source>登录方式</source>
        <translation>Sign-in method</translation>
    </message>
    <message>
        <source>邮箱</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>微信</source>
        <translation>WeChat</translation>
    </message>
    <message>
        <source>微信登录二维码</source>
        <translation>WeChat sign-in QR code</translation>
    </message>
    <message>
        <source>点击以刷新二维码</source>
        <translation>Press to get a new QR code</translation>
    </message>
</context>
<context>
    <name>MainWindow2</name>
    <message>
        <source>Zonary</source>
        <translation>Zonary</translation>
    </message>
    <message>
        <source> 域名管理  </source>
        <translation> Domains  </translation>
    </message>
    <message>
        <source> 批量作业  </source>
        <translation> Batch jobs  </translation>
    </message>
    <message>
        <source> 消息中心  </source>
        <translation> Messages  </translation>
    </message>
    <message>
        <source> 设置</source>
        <translation> Settings</translation>
    </message>
    <message>
        <source> 关于</source>
        <translation> About</translation>
    </message>
    <message>
        <source>确定要退出吗？</source>
        <translation>Quit Zonary?</translation>
    </message>
    <message>
        <source>确认退出</source>
        <translation>Confirm quit</translation>
    </message>
    <message>
        <source> 搜索记录  </source>
        <translation> Search records</translation>
    </message>
    <message>
        <source>搜索记录</source>
        <translation>Search records</translation>
    </message>
    <message>
        <source> 变更历史  </source>
        <translation> History  </translation>
    </message>
    <message>
        <source>变更历史</source>
        <translation>History</translation>
    </message>
    <message>
        <source>最小化</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>当前账户</source>
        <translation>Current account</translation>
    </message>
    <message>
        <source>打开设置</source>
        <translation>Opens the settings</translation>
    </message>
    <message>
        <source>调整窗口大小</source>
        <translation>Resize the window</translation>
    </message>
</context>
<context>
    <name>MessagePage</name>
    <message>
        <source>请勾选欲操作的消息</source>
        <translation>Select the messages to work on</translation>
    </message>
    <message>
        <source>已刷新%1条消息</source>
        <translation>Reloaded, %1 message(s)</translation>
    </message>
    <message>
        <source>远程图片提示</source>
        <translation>Remote pictures</translation>
    </message>
    <message>
        <source>为保护隐私，此消息中来自其他网站的图片和样式未加载。</source>
        <translation>To protect your privacy, pictures and styles from other websites in this message were not loaded.</translation>
    </message>
    <message>
        <source>显示远程图片</source>
        <translation>Show remote pictures</translation>
    </message>
    <message>
        <source>选择 %1</source>
        <translation>Select %1</translation>
    </message>
    <message>
        <source>未读消息</source>
        <translation>Unread message</translation>
    </message>
    <message>
        <source>已读消息</source>
        <translation>Read message</translation>
    </message>
</context>
<context>
    <name>MsgBox</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>Content</source>
        <translation>Content</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>PageAccOpt</name>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>当前账户</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>注销</source>
        <translation>Sign out</translation>
    </message>
    <message>
        <source>开机自启动</source>
        <translation>Start at login</translation>
    </message>
    <message>
        <source>记住密码</source>
        <translation>Remember password</translation>
    </message>
</context>
<context>
    <name>PageAddDomain</name>
    <message>
        <source>添加域名</source>
        <translation>Add domains</translation>
    </message>
    <message>
        <source>分组选择</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>请分行输入您需要添加的域名，按回车换行</source>
        <translation>Enter the domains to add, one per line</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>成功列表</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>失败列表</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>继续添加</source>
        <translation>Add more</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>Loading</translation>
    </message>
    <message>
        <source>1/2</source>
        <translation>1/2</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>检查生效</source>
        <translation>Check live</translation>
    </message>
    <message>
        <source>向权威服务器查询这次添加的域名是否已开始解析</source>
        <translation>Ask the authoritative servers whether the domains just added are being served</translation>
    </message>
    <message>
        <source>要添加的域名</source>
        <translation>Domains to add</translation>
    </message>
    <message>
        <source>每行一个域名</source>
        <translation>One domain per line</translation>
    </message>
</context>
<context>
    <name>PageBase</name>
    <message>
        <source>批量操作进行中，请等待其完成</source>
        <translation>A bulk action is in progress; please wait until it ends</translation>
    </message>
</context>
<context>
    <name>PageBatch</name>
    <message>
        <source>请分行输入域名</source>
        <translation>Enter domains, one per line</translation>
    </message>
    <message>
        <source>清空域名</source>
        <translation>Clear list</translation>
    </message>
    <message>
        <source>添加解析</source>
        <translation>Add records</translation>
    </message>
    <message>
        <source>&lt;strong&gt;主机记录&lt;/strong&gt;</source>
        <translation>&lt;strong&gt;Host&lt;/strong&gt;</translation>
    </message>
    <message>
        <source>&lt;strong&gt;类型&lt;/strong&gt;</source>
        <translation>&lt;strong&gt;Type&lt;/strong&gt;</translation>
    </message>
    <message>
        <source>&lt;strong&gt;线路&lt;/strong&gt;</source>
        <translation>&lt;strong&gt;Line&lt;/strong&gt;</translation>
    </message>
    <message>
        <source>&lt;strong&gt;记录值&lt;/strong&gt;</source>
        <translation>&lt;strong&gt;Value&lt;/strong&gt;</translation>
    </message>
    <message>
        <source>&lt;strong&gt;MX&lt;/strong&gt;</source>
        <translation>&lt;strong&gt;MX&lt;/strong&gt;</translation>
    </message>
    <message>
        <source>&lt;strong&gt;TTL&lt;/strong&gt;</source>
        <translation>&lt;strong&gt;TTL&lt;/strong&gt;</translation>
    </message>
    <message>
        <source>新增解析</source>
        <translation>Add row</translation>
    </message>
    <message>
        <source>开始添加</source>
        <translation>Add now</translation>
    </message>
    <message>
        <source>成功列表</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>失败列表</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>返回继续</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>Loading</translation>
    </message>
    <message>
        <source>1/2</source>
        <translation>1/2</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>修改解析</source>
        <translation>Change records</translation>
    </message>
    <message>
        <source>新增修改</source>
        <translation>Add row</translation>
    </message>
    <message>
        <source>开始修改</source>
        <translation>Change now</translation>
    </message>
    <message>
        <source>删除解析</source>
        <translation>Delete records</translation>
    </message>
    <message>
        <source>新增删除</source>
        <translation>Add row</translation>
    </message>
    <message>
        <source>开始删除</source>
        <translation>Delete now</translation>
    </message>
    <message>
        <source>检查生效</source>
        <translation>Check live</translation>
    </message>
    <message>
        <source>向权威服务器查询这次作业改动的记录是否已按预期解析</source>
        <translation>Ask the authoritative servers whether the records this job changed resolve as intended</translation>
    </message>
    <message>
        <source>要操作的域名</source>
        <translation>Domains to work on</translation>
    </message>
    <message>
        <source>每行一个域名</source>
        <translation>One domain per line</translation>
    </message>
    <message>
        <source>批量作业类型</source>
        <translation>Batch job</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Actions</translation>
    </message>
</context>
<context>
    <name>PageDomain</name>
    <message>
        <source>全部域名</source>
        <translation>All domains</translation>
    </message>
    <message>
        <source>分组管理</source>
        <translation>Manage groups</translation>
    </message>
    <message>
        <source>关闭分组</source>
        <translation>Close groups</translation>
    </message>
    <message>
        <source>添加域名</source>
        <translation>Add domains</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Reload</translation>
    </message>
    <message>
        <source>快速搜索域名</source>
        <translation>Search domains</translation>
    </message>
    <message>
        <source>     域名</source>
        <translation>     Domain</translation>
    </message>
    <message>
        <source>        状态</source>
        <translation>        Status</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>3</source>
        <translation>3</translation>
    </message>
    <message>
        <source>4</source>
        <translation>4</translation>
    </message>
    <message>
        <source>5</source>
        <translation>5</translation>
    </message>
    <message>
        <source>6</source>
        <translation>6</translation>
    </message>
    <message>
        <source>7</source>
        <translation>7</translation>
    </message>
    <message>
        <source>8</source>
        <translation>8</translation>
    </message>
    <message>
        <source>9</source>
        <translation>9</translation>
    </message>
    <message>
        <source>10</source>
        <translation>10</translation>
    </message>
    <message>
        <source>11</source>
        <translation>11</translation>
    </message>
    <message>
        <source>12</source>
        <translation>12</translation>
    </message>
    <message>
        <source>13</source>
        <translation>13</translation>
    </message>
    <message>
        <source>14</source>
        <translation>14</translation>
    </message>
    <message>
        <source>15</source>
        <translation>15</translation>
    </message>
    <message>
        <source>16</source>
        <translation>16</translation>
    </message>
    <message>
        <source>17</source>
        <translation>17</translation>
    </message>
    <message>
        <source>18</source>
        <translation>18</translation>
    </message>
    <message>
        <source>19</source>
        <translation>19</translation>
    </message>
    <message>
        <source>20</source>
        <translation>20</translation>
    </message>
    <message>
        <source>21</source>
        <translation>21</translation>
    </message>
    <message>
        <source>22</source>
        <translation>22</translation>
    </message>
    <message>
        <source>23</source>
        <translation>23</translation>
    </message>
    <message>
        <source>24</source>
        <translation>24</translation>
    </message>
    <message>
        <source>25</source>
        <translation>25</translation>
    </message>
    <message>
        <source>26</source>
        <translation>26</translation>
    </message>
    <message>
        <source>example1.com</source>
        <translation>example1.com</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>Active</translation>
    </message>
    <message>
        <source>example2.com</source>
        <translation>example2.com</translation>
    </message>
    <message>
        <source>example3.com</source>
        <translation>example3.com</translation>
    </message>
    <message>
        <source>example4.com</source>
        <translation>example4.com</translation>
    </message>
    <message>
        <source>example5.com</source>
        <translation>example5.com</translation>
    </message>
    <message>
        <source>example6.com</source>
        <translation>example6.com</translation>
    </message>
    <message>
        <source>example7.com</source>
        <translation>example7.com</translation>
    </message>
    <message>
        <source>example8.com</source>
        <translation>example8.com</translation>
    </message>
    <message>
        <source>example9.com</source>
        <translation>example9.com</translation>
    </message>
    <message>
        <source>example10.com</source>
        <translation>example10.com</translation>
    </message>
    <message>
        <source>example11.com</source>
        <translation>example11.com</translation>
    </message>
    <message>
        <source>example12.com</source>
        <translation>example12.com</translation>
    </message>
    <message>
        <source>example13.com</source>
        <translation>example13.com</translation>
    </message>
    <message>
        <source>example14.com</source>
        <translation>example14.com</translation>
    </message>
    <message>
        <source>example15.com</source>
        <translation>example15.com</translation>
    </message>
    <message>
        <source>example16.com</source>
        <translation>example16.com</translation>
    </message>
    <message>
        <source>example17.com</source>
        <translation>example17.com</translation>
    </message>
    <message>
        <source>example18.com</source>
        <translation>example18.com</translation>
    </message>
    <message>
        <source>example19.com</source>
        <translation>example19.com</translation>
    </message>
    <message>
        <source>example20.com</source>
        <translation>example20.com</translation>
    </message>
    <message>
        <source>example21.com</source>
        <translation>example21.com</translation>
    </message>
    <message>
        <source>example22.com</source>
        <translation>example22.com</translation>
    </message>
    <message>
        <source>example23.com</source>
        <translation>example23.com</translation>
    </message>
    <message>
        <source>example24.com</source>
        <translation>example24.com</translation>
    </message>
    <message>
        <source>example25.com</source>
        <translation>example25.com</translation>
    </message>
    <message>
        <source>example26.com</source>
        <translation>example26.com</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>All</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>        暂停</source>
        <translation>        Pause</translation>
    </message>
    <message>
        <source>        启用</source>
        <translation>        Enable</translation>
    </message>
    <message>
        <source>        锁定</source>
        <translation>        Lock</translation>
    </message>
    <message>
        <source>        解锁</source>
        <translation>        Unlock</translation>
    </message>
    <message>
        <source>切换分组</source>
        <translation>Move to group</translation>
    </message>
    <message>
        <source>批量作业</source>
        <translation>Batch jobs</translation>
    </message>
    <message>
        <source>loading</source>
        <translation>loading</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>Loading</translation>
    </message>
    <message>
        <source>1/2</source>
        <translation>1/2</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>分组列表</source>
        <translation>Groups</translation>
    </message>
    <message>
        <source>搜索域名</source>
        <translation>Search domains</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>域名列表</source>
        <translation>Domains</translation>
    </message>
    <message>
        <source>暂停或启用</source>
        <translation>Pause or start</translation>
    </message>
    <message>
        <source>暂停或启用勾选的域名</source>
        <translation>Pauses or starts the checked domains</translation>
    </message>
    <message>
        <source>锁定或解锁</source>
        <translation>Lock or unlock</translation>
    </message>
    <message>
        <source>锁定或解锁勾选的域名</source>
        <translation>Locks or unlocks the checked domains</translation>
    </message>
    <message>
        <source>将勾选的域名移到另一个分组</source>
        <translation>Moves the checked domains to another group</translation>
    </message>
</context>
<context>
    <name>PageHelp</name>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Zonary 域名解析管理客户端</source>
        <translation>Zonary DNS management client</translation>
    </message>
    <message>
        <source>扫描上方二维码，访问服务网站</source>
        <translation>Scan the QR code above to visit the service website</translation>
    </message>
    <message>
        <source>如需帮助，请在网站上提交工单</source>
        <translation>For help, open a support ticket on the website</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Check updates</translation>
    </message>
    <message>
        <source>Zonary 网站</source>
        <translation>Zonary web site</translation>
    </message>
    <message>
        <source>在浏览器中打开服务网站</source>
        <translation>Opens the service&apos;s web site in the browser</translation>
    </message>
</context>
<context>
    <name>PageNews</name>
    <message>
        <source>通知</source>
        <translation>Notices</translation>
    </message>
    <message>
        <source>公告</source>
        <translation>Bulletins</translation>
    </message>
    <message>
        <source>新闻</source>
        <translation>News</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>未读</source>
        <translation>Unread</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>All</translation>
    </message>
    <message>
        <source>设为已读</source>
        <translation>Mark as read</translation>
    </message>
    <message>
        <source>全设已读</source>
        <translation>Mark all read</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Reload</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>Loading</translation>
    </message>
    <message>
        <source>1/2</source>
        <translation>1/2</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>消息列表</source>
        <translation>Messages</translation>
    </message>
    <message>
        <source>未读消息</source>
        <translation>Unread message</translation>
    </message>
    <message>
        <source>全部消息</source>
        <translation>All messages</translation>
    </message>
    <message>
        <source>消息标题</source>
        <translation>Message title</translation>
    </message>
    <message>
        <source>消息日期</source>
        <translation>Message date</translation>
    </message>
    <message>
        <source>消息内容</source>
        <translation>Message text</translation>
    </message>
</context>
<context>
    <name>PageRecord</name>
    <message>
        <source>Zonary</source>
        <translation>Zonary</translation>
    </message>
    <message>
        <source>后退</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>添加解析</source>
        <translation>Add records</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Reload</translation>
    </message>
    <message>
        <source>主机记录</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>记录值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>线路</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>MX</source>
        <translation>MX</translation>
    </message>
    <message>
        <source>TTL</source>
        <translation>TTL</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>3</source>
        <translation>3</translation>
    </message>
    <message>
        <source>4</source>
        <translation>4</translation>
    </message>
    <message>
        <source>5</source>
        <translation>5</translation>
    </message>
    <message>
        <source>6</source>
        <translation>6</translation>
    </message>
    <message>
        <source>7</source>
        <translation>7</translation>
    </message>
    <message>
        <source>8</source>
        <translation>8</translation>
    </message>
    <message>
        <source>9</source>
        <translation>9</translation>
    </message>
    <message>
        <source>10</source>
        <translation>10</translation>
    </message>
    <message>
        <source>11</source>
        <translation>11</translation>
    </message>
    <message>
        <source>12</source>
        <translation>12</translation>
    </message>
    <message>
        <source>13</source>
        <translation>13</translation>
    </message>
    <message>
        <source>14</source>
        <translation>14</translation>
    </message>
    <message>
        <source>15</source>
        <translation>15</translation>
    </message>
    <message>
        <source>www</source>
        <translation>www</translation>
    </message>
    <message>
        <source>A</source>
        <translation>A</translation>
    </message>
    <message>
        <source>192.0.2.1</source>
        <translation>192.0.2.1</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>600</source>
        <translation>600</translation>
    </message>
    <message>
        <source>192.0.2.2</source>
        <translation>192.0.2.2</translation>
    </message>
    <message>
        <source>192.0.2.3</source>
        <translation>192.0.2.3</translation>
    </message>
    <message>
        <source>192.0.2.4</source>
        <translation>192.0.2.4</translation>
    </message>
    <message>
        <source>192.0.2.5</source>
        <translation>192.0.2.5</translation>
    </message>
    <message>
        <source>192.0.2.6</source>
        <translation>192.0.2.6</translation>
    </message>
    <message>
        <source>192.0.2.7</source>
        <translation>192.0.2.7</translation>
    </message>
    <message>
        <source>192.0.2.8</source>
        <translation>192.0.2.8</translation>
    </message>
    <message>
        <source>192.0.2.9</source>
        <translation>192.0.2.9</translation>
    </message>
    <message>
        <source>192.0.2.10</source>
        <translation>192.0.2.10</translation>
    </message>
    <message>
        <source>192.0.2.11</source>
        <translation>192.0.2.11</translation>
    </message>
    <message>
        <source>192.0.2.12</source>
        <translation>192.0.2.12</translation>
    </message>
    <message>
        <source>192.0.2.13</source>
        <translation>192.0.2.13</translation>
    </message>
    <message>
        <source>192.0.2.14</source>
        <translation>192.0.2.14</translation>
    </message>
    <message>
        <source>192.0.2.15</source>
        <translation>192.0.2.15</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>All</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>        暂停</source>
        <translation>        Pause</translation>
    </message>
    <message>
        <source>        启用</source>
        <translation>        Enable</translation>
    </message>
    <message>
        <source>批量作业</source>
        <translation>Batch jobs</translation>
    </message>
    <message>
        <source>导出区域</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>将默认线路的记录保存为标准区域文件</source>
        <translation>Save the records of the default line as a standard zone file</translation>
    </message>
    <message>
        <source>导入区域</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>从区域文件导入，先预览更改</source>
        <translation>Import from a zone file, previewing the changes first</translation>
    </message>
    <message>
        <source>导出含 SOA 和 NS</source>
        <translation>With SOA, NS</translation>
    </message>
    <message>
        <source>导出时写入 SOA 和服务的 NS 记录，其他 DNS 软件可直接加载</source>
        <translation>Write an SOA record and the service&apos;s NS records, so that other DNS software can load the file as it is</translation>
    </message>
    <message>
        <source>记录数提示</source>
        <translation>Record count</translation>
    </message>
    <message>
        <source>检查生效</source>
        <translation>Check live</translation>
    </message>
    <message>
        <source>向域名的权威服务器查询本页的记录是否已按预期解析</source>
        <translation>Ask the domain&apos;s authoritative servers whether the records on this page resolve as intended</translation>
    </message>
    <message>
        <source>解析记录列表</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>暂停或启用</source>
        <translation>Pause or start</translation>
    </message>
    <message>
        <source>暂停或启用勾选的记录</source>
        <translation>Pauses or starts the checked records</translation>
    </message>
    <message>
        <source>含 SOA</source>
        <translation>SOA</translation>
    </message>
</context>
<context>
    <name>PageResultList</name>
    <message>
        <source>成功列表</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>失败列表</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>区域文件 (*.zone *.txt *.db);;所有文件 (*)</source>
        <translation>Zone files (*.zone *.txt *.db);;All files (*)</translation>
    </message>
    <message>
        <source>导出区域文件</source>
        <translation>Export zone file</translation>
    </message>
    <message>
        <source>导入区域文件</source>
        <translation>Import zone file</translation>
    </message>
    <message>
        <source>记录类型无法识别</source>
        <translation>unknown record type</translation>
    </message>
    <message>
        <source>类别无法识别</source>
        <translation>unknown class</translation>
    </message>
    <message>
        <source>TTL 无法识别</source>
        <translation>invalid TTL</translation>
    </message>
    <message>
        <source>名称无效或过长</source>
        <translation>invalid or too long name</translation>
    </message>
    <message>
        <source>IPv4 地址无效</source>
        <translation>invalid IPv4 address</translation>
    </message>
    <message>
        <source>IPv6 地址无效</source>
        <translation>invalid IPv6 address</translation>
    </message>
    <message>
        <source>文本无效（一段文本最多 255 字节）</source>
        <translation>invalid text (at most 255 bytes per string)</translation>
    </message>
    <message>
        <source>数字无效</source>
        <translation>invalid number</translation>
    </message>
    <message>
        <source>转义序列无效</source>
        <translation>invalid escape sequence</translation>
    </message>
    <message>
        <source>缺少记录数据</source>
        <translation>missing record data</translation>
    </message>
    <message>
        <source>$ORIGIN 指令无效</source>
        <translation>invalid $ORIGIN directive</translation>
    </message>
    <message>
        <source>记录无法解析（检查名称、TTL、类别、类型和记录数据）</source>
        <translation>unreadable record (check the name, TTL, class, type and record data)</translation>
    </message>
    <message>
        <source>语法错误</source>
        <translation>syntax error</translation>
    </message>
    <message>
        <source>文件超过 %1 MiB，无法导入。</source>
        <translation>The file is larger than %1 MiB and cannot be imported.</translation>
    </message>
    <message>
        <source>这不是区域文件（不是文本）。</source>
        <translation>This is not a zone file (it is not text).</translation>
    </message>
    <message>
        <source>第 %1 行：不接受 $INCLUDE 指令，区域文件不能让客户端读取其他文件。</source>
        <translation>Line %1: $INCLUDE is not accepted; a zone file cannot make the client read other files.</translation>
    </message>
    <message>
        <source>第 %1 行：不支持 $GENERATE 指令。请先把它展开为逐条记录（例如用 named-compilezone -D），再导入。</source>
        <translation>Line %1: $GENERATE is not supported. Expand it into single records first (for example with named-compilezone -D), then import.</translation>
    </message>
    <message>
        <source>区域名 %1 不是有效的域名。</source>
        <translation>The zone name %1 is not a valid domain name.</translation>
    </message>
    <message>
        <source>第 %1 行：引号中的文本在行尾没有结束。引号中的文本不能跨行（在本行结束它，再在括号内的下一行开始新的引号文本）。</source>
        <translation>Line %1: quoted text is not closed at the end of the line. Quoted text cannot span lines (close it on this line and start a new quoted string on the next line, inside parentheses).</translation>
    </message>
    <message>
        <source>文件中的记录超过 %1 KiB（注释不计），无法导入。</source>
        <translation>The records in the file exceed %1 KiB (comments not counted) and cannot be imported.</translation>
    </message>
    <message>
        <source>无法读取文件。</source>
        <translation>The file cannot be read.</translation>
    </message>
    <message>
        <source>第 %1 行（第 %1 至 %2 行的记录）：%3</source>
        <translation>Line %1 (record on lines %1 to %2): %3</translation>
    </message>
    <message>
        <source>第 %1 行：%2</source>
        <translation>Line %1: %2</translation>
    </message>
    <message>
        <source>文件中的记录超过 %1 条，无法导入。</source>
        <translation>The file holds more than %1 records and cannot be imported.</translation>
    </message>
    <message>
        <source>这不是区域文件：其中没有记录。</source>
        <translation>This is not a zone file: it holds no records.</translation>
    </message>
    <message>
        <source>第 %1 行：%2 不在区域 %3 内，已跳过。</source>
        <translation>Line %1: %2 is not inside the zone %3; skipped.</translation>
    </message>
    <message>
        <source>第 %1 行：%2 不是有效的国际化域名，已跳过。</source>
        <translation>Line %1: %2 is not a valid internationalized domain name; skipped.</translation>
    </message>
    <message>
        <source>第 %1 行：%2 的 TXT 记录由 %3 段文本组成。服务的 TXT 记录只保存一段（最多 255 字节）文本，合并会改变记录，因此无法原样导入，已跳过。</source>
        <translation>Line %1: the TXT record of %2 consists of %3 strings. The service keeps a single string (at most 255 bytes) per TXT record and joining them would change the record, so it cannot be imported as it is; skipped.</translation>
    </message>
    <message>
        <source>第 %1 行：%2 的 TXT 记录含有不是 UTF-8 文本的字节，服务无法原样保存，已跳过。</source>
        <translation>Line %1: the TXT record of %2 holds bytes that are not UTF-8 text, which the service cannot store as they are; skipped.</translation>
    </message>
</context>
<context>
    <name>RecordListPage</name>
    <message>
        <source>仅显示前 %1 条记录，共 %2 条</source>
        <translation>Showing the first %1 of %2 records</translation>
    </message>
    <message>
        <source>请勾选欲删除的主机记录</source>
        <translation>Select the records to delete</translation>
    </message>
    <message>
        <source>确定要删除 </source>
        <translation>Delete </translation>
    </message>
    <message>
        <source> 个记录吗?</source>
        <translation> record(s)?</translation>
    </message>
    <message>
        <source>是否删除</source>
        <translation>Delete?</translation>
    </message>
    <message>
        <source>批量删除失败,原因:</source>
        <translation>Bulk delete failed: </translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>批量删除成功</source>
        <translation>Deleted</translation>
    </message>
    <message>
        <source>请勾选欲操作的主机记录</source>
        <translation>Select the records to work on</translation>
    </message>
    <message>
        <source>操作成功</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>已刷新，%1个解析记录</source>
        <translation>Reloaded, %1 record(s)</translation>
    </message>
    <message>
        <source> 点击启用</source>
        <translation> Click to enable</translation>
    </message>
    <message>
        <source> 点击暂停</source>
        <translation> Click to pause</translation>
    </message>
    <message>
        <source> 点击删除</source>
        <translation> Click to delete</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>保存失败:</source>
        <translation>Could not save: </translation>
    </message>
    <message>
        <source>&lt;br/&gt;确定暂停该解析记录吗？</source>
        <translation>&lt;br/&gt;Pause this record?</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>启用成功</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>暂停成功</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source> 吗?</source>
        <translation>?</translation>
    </message>
    <message>
        <source>删除成功</source>
        <translation>Deleted</translation>
    </message>
    <message>
        <source>域名不存在</source>
        <translation>The domain does not exist</translation>
    </message>
    <message>
        <source> 检查生效</source>
        <translation> Check live</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>选择 %1</source>
        <translation>Select %1</translation>
    </message>
    <message>
        <source>编辑 %1</source>
        <translation>Edit %1</translation>
    </message>
    <message>
        <source>启用 %1</source>
        <translation>Start %1</translation>
    </message>
    <message>
        <source>暂停 %1</source>
        <translation>Pause %1</translation>
    </message>
    <message>
        <source>删除 %1</source>
        <translation>Delete %1</translation>
    </message>
    <message>
        <source>检查生效 %1</source>
        <translation>Check whether %1 is live</translation>
    </message>
    <message>
        <source>主机记录</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>记录类型</source>
        <translation>Record type</translation>
    </message>
    <message>
        <source>记录值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>线路</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>MX 优先级</source>
        <translation>MX priority</translation>
    </message>
    <message>
        <source>TTL</source>
        <translation>TTL</translation>
    </message>
</context>
<context>
    <name>ResultList</name>
    <message>
        <source>结果未知</source>
        <translation>Outcome unknown</translation>
    </message>
</context>
<context>
    <name>SearchPage</name>
    <message>
        <source>请勾选欲操作的记录</source>
        <translation>Check the records to act on</translation>
    </message>
    <message>
        <source>确定要删除选中的 %1 条记录吗？</source>
        <translation>Delete the %1 checked records?</translation>
    </message>
    <message>
        <source>是否删除</source>
        <translation>Delete?</translation>
    </message>
    <message>
        <source>选中的记录值都不含“%1”</source>
        <translation>None of the checked values contains “%1”</translation>
    </message>
    <message>
        <source>替换记录值</source>
        <translation>Replace value</translation>
    </message>
    <message>
        <source>将修改以下 %1 条记录的记录值：</source>
        <translation>The values of these %1 records will change:</translation>
    </message>
    <message>
        <source>另有 %1 条不含该文字，不会修改。</source>
        <translation> %1 more do not contain the text and stay as they are.</translation>
    </message>
    <message>
        <source>修改预览</source>
        <translation>Preview of the changes</translation>
    </message>
    <message>
        <source>记录</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>修改前</source>
        <translation>Before</translation>
    </message>
    <message>
        <source>修改后</source>
        <translation>After</translation>
    </message>
    <message>
        <source>确定替换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>搜索记录</source>
        <translation>Search records</translation>
    </message>
    <message>
        <source>搜索文字</source>
        <translation>Search text</translation>
    </message>
    <message>
        <source>主机记录、记录值或域名</source>
        <translation>Host, value or domain</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>记录类型</source>
        <translation>Record type</translation>
    </message>
    <message>
        <source>线路</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>最小TTL</source>
        <translation>Lowest TTL</translation>
    </message>
    <message>
        <source>TTL 自</source>
        <translation>TTL from</translation>
    </message>
    <message>
        <source>最大TTL</source>
        <translation>Highest TTL</translation>
    </message>
    <message>
        <source>TTL 至</source>
        <translation>TTL to</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>全部状态</source>
        <translation>Any state</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>分组</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>索引进度</source>
        <translation>Index progress</translation>
    </message>
    <message>
        <source>立即更新</source>
        <translation>Update now</translation>
    </message>
    <message>
        <source>暂停索引</source>
        <translation>Pause indexing</translation>
    </message>
    <message>
        <source>搜索结果</source>
        <translation>Search results</translation>
    </message>
    <message>
        <source>域名</source>
        <translation>Domain</translation>
    </message>
    <message>
        <source>主机记录</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>记录值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>TTL</source>
        <translation>TTL</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>启用</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>新TTL</source>
        <translation>New TTL</translation>
    </message>
    <message>
        <source>改TTL</source>
        <translation>Set TTL</translation>
    </message>
    <message>
        <source>新线路</source>
        <translation>New line</translation>
    </message>
    <message>
        <source>改线路</source>
        <translation>Set line</translation>
    </message>
    <message>
        <source>查找的记录值文字</source>
        <translation>Text to find in values</translation>
    </message>
    <message>
        <source>查找记录值中的文字</source>
        <translation>Find in values</translation>
    </message>
    <message>
        <source>替换为</source>
        <translation>Replace with</translation>
    </message>
    <message>
        <source>全部类型</source>
        <translation>All types</translation>
    </message>
    <message>
        <source>全部线路</source>
        <translation>All lines</translation>
    </message>
    <message>
        <source>未分组</source>
        <translation>Ungrouped</translation>
    </message>
    <message>
        <source>全部分组</source>
        <translation>All groups</translation>
    </message>
    <message>
        <source>索引未启用</source>
        <translation>Index off</translation>
    </message>
    <message>
        <source>已索引 %1 / %2 个域名，更新于 %3</source>
        <translation>Indexed %1 / %2 domains, updated %3</translation>
    </message>
    <message>
        <source>（已暂停）</source>
        <translation> (paused)</translation>
    </message>
    <message>
        <source>继续索引</source>
        <translation>Resume indexing</translation>
    </message>
    <message>
        <source>正在搜索…</source>
        <translation>Searching…</translation>
    </message>
    <message>
        <source>已找到 %1 条记录…</source>
        <translation>%1 records found so far…</translation>
    </message>
    <message>
        <source>搜索失败</source>
        <translation>Search failed</translation>
    </message>
    <message>
        <source>找到 %1 条记录</source>
        <translation>%1 records found</translation>
    </message>
    <message>
        <source>，只显示前 %1 条</source>
        <translation>, only the first %1 shown</translation>
    </message>
    <message>
        <source>（索引尚未完成，结果可能不全）</source>
        <translation> (the index is not complete yet; there may be more)</translation>
    </message>
    <message>
        <source>选择 %1</source>
        <translation>Select %1</translation>
    </message>
    <message>
        <source>域名不存在</source>
        <translation>Domain not found</translation>
    </message>
    <message>
        <source>暂停</source>
        <comment>record state</comment>
        <translation>Paused</translation>
    </message>
</context>
<context>
    <name>User</name>
    <message>
        <source>域名列表超出客户端上限,只载入了前 %1 个域名.</source>
        <translation>The domain list is longer than the client can hold; only the first %1 domains were loaded.</translation>
    </message>
    <message>
        <source>域名已不在列表中</source>
        <translation>The domain is no longer in the list</translation>
    </message>
    <message>
        <source>网络连接超时,请检查网络.</source>
        <translation>The connection timed out. Check your network.</translation>
    </message>
    <message>
        <source>服务器返回的数据过大,已停止接收.</source>
        <translation>The server sent too much data; receiving was stopped.</translation>
    </message>
    <message>
        <source>网络连接错误,请检查网络. 错误码a%1</source>
        <translation>Network error. Check your network. Error code a%1</translation>
    </message>
    <message>
        <source>网络连接错误,请检查网络. 错误码b%1:%2</source>
        <translation>Network error. Check your network. Error code b%1:%2</translation>
    </message>
    <message>
        <source>服务器返回错误,请检查网络. 错误码:L366</source>
        <translation>The server sent an unreadable reply. Check your network. Error code: L366</translation>
    </message>
    <message>
        <source>服务器返回错误,请检查网络. 错误码:c%1</source>
        <translation>The server reported an error. Check your network. Error code: c%1</translation>
    </message>
    <message>
        <source>未找到页面，请检查网络。</source>
        <translation>Page not found. Check your network.</translation>
    </message>
    <message>
        <source>网络连接中断，无法确认操作是否已完成，请刷新后查看</source>
        <translation>The connection broke off, so it is not known whether the change was made. Reload to check.</translation>
    </message>
</context>
<context>
    <name>ZoneFileActions</name>
    <message>
        <source>区域文件</source>
        <translation>Zone file</translation>
    </message>
    <message>
        <source>读取解析记录失败: %1</source>
        <translation>Could not read the records: %1</translation>
    </message>
    <message>
        <source>无法写入文件 %1: %2</source>
        <translation>Cannot write the file %1: %2</translation>
    </message>
    <message>
        <source>已导出 %1 条记录，另有 %2 条写为注释</source>
        <translation>Exported %1 record(s); %2 more written as comments</translation>
    </message>
    <message>
        <source>已导出 %1 条记录</source>
        <translation>Exported %1 record(s)</translation>
    </message>
    <message>
        <source>无法读取文件 %1: %2</source>
        <translation>Cannot read the file %1: %2</translation>
    </message>
    <message>
        <source>此文件是为 %1 编写的。&lt;br/&gt;是否把其中的名称改为 %2 下的名称再导入？</source>
        <translation>This file was written for %1.&lt;br/&gt;Move its names under %2 and import?</translation>
    </message>
    <message>
        <source>不是可导入的区域文件，未做任何更改。
%1</source>
        <translation>Not a zone file that can be imported; nothing was changed.
%1</translation>
    </message>
    <message>
        <source>检查生效 - %1</source>
        <translation>Check live - %1</translation>
    </message>
</context>
<context>
    <name>ZoneImportDialog</name>
    <message>
        <source>导入区域文件 - %1</source>
        <translation>Import zone file - %1</translation>
    </message>
    <message>
        <source>没有需要更改的记录。</source>
        <translation>No records need changing.</translation>
    </message>
    <message>
        <source>新增 %1 条，修改 %2 条，不变 %3 条；仅在服务上的 %4 条记录默认保留。</source>
        <translation>%1 to add, %2 to change, %3 unchanged; %4 record(s) found only on the service are kept unless ticked.</translation>
    </message>
    <message>
        <source>新增</source>
        <translation>To add</translation>
    </message>
    <message>
        <source>修改</source>
        <translation>To change</translation>
    </message>
    <message>
        <source>仅在服务上（勾选则删除）</source>
        <translation>Only on the service (tick to delete)</translation>
    </message>
    <message>
        <source>不变</source>
        <translation>Unchanged</translation>
    </message>
    <message>
        <source>区域文件无法表达（其他线路或已暂停），保持不变</source>
        <translation>Cannot be expressed in a zone file (other line or paused); left as it is</translation>
    </message>
    <message>
        <source>, 暂停</source>
        <translation>, paused</translation>
    </message>
    <message>
        <source>不支持的记录类型，忽略</source>
        <translation>Unsupported record type; ignored</translation>
    </message>
    <message>
        <source>无法导入，已跳过</source>
        <translation>Cannot be imported; skipped</translation>
    </message>
    <message>
        <source>导入预览</source>
        <translation>Import preview</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>Succeeded</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>已停止：%1 条未执行</source>
        <translation>Stopped: %1 not carried out</translation>
    </message>
    <message>
        <source>找不到域名 %1</source>
        <translation>Domain %1 not found</translation>
    </message>
    <message>
        <source>已删除</source>
        <translation>Deleted</translation>
    </message>
    <message>
        <source>新记录未能添加，已恢复被替换的记录</source>
        <translation>The new record could not be added; the replaced record was restored</translation>
    </message>
    <message>
        <source>新记录未能添加，恢复被替换的记录也失败：%1</source>
        <translation>The new record could not be added, and restoring the replaced record failed too: %1</translation>
    </message>
    <message>
        <source>找不到域名</source>
        <translation>Domain not found</translation>
    </message>
    <message>
        <source>（结果不明）</source>
        <translation> (outcome unknown)</translation>
    </message>
    <message>
        <source>新增 %1 条，修改 %2 条，删除 %3 条，被拒绝 %4 条，结果不明 %5 条</source>
        <translation>%1 added, %2 changed, %3 deleted, %4 refused, %5 with unknown outcome</translation>
    </message>
    <message>
        <source>；恢复被替换的记录 %1 条</source>
        <translation>; %1 replaced record(s) restored</translation>
    </message>
    <message>
        <source>检查生效</source>
        <translation>Check live</translation>
    </message>
    <message>
        <source>向权威服务器查询这次导入改动的记录是否已按预期解析</source>
        <translation>Ask the authoritative servers whether the records this import changed resolve as intended</translation>
    </message>
</context>
</TS>
